/*
 * Runs one download from start to recorded outcome. The thread body calls a steps function that
 * copies the transfer, finds its terminal, opens a session, then hands over to the pack reception
 * or to the single-file path: free-space check, exchange, digest check, placement, protection.
 * Failures travel as exceptions, and their type decides what follows: a broken connection puts the
 * transfer back to waiting, other errors end it unless a stop was asked. The partial file on disk
 * is the only resume state, its length being the offset requested. The sharing lock is held to
 * copy the transfer and to record the result, not during the exchange.
 */
#include "app/partage/telechargement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <system_error>

#include "app/partage/progression_transfert.h"
#include "app/partage/reception_pack.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/horloge.h"
#include "radio/reseau/noms_fichier.h"
#include "radio/reseau/transfert.h"

namespace tarvik::app {

namespace {

using radio::Transfert;
using namespace radio::reseau;

std::uint64_t maintenant_ms() {
    const auto ms = horloge_systeme().maintenant_ms();
    // A clock reading of zero or below becomes 0, since a negative value cast to unsigned would
    // turn into a huge time.
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// Folds A to Z only, whatever the locale; other bytes pass unchanged. That is enough to compare
// hexadecimal digests written in either case.
std::string minuscules(std::string texte) {
    for (char& c : texte)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return texte;
}

// The next frame; a stream that ended or failed is a broken connection,
// a block that does not authenticate is not.
TrameTransfert lire_trame(SessionTransfert& session) {
    try {
        return recevoir_trame_transfert(session.session);
    } catch (const ErreurBloc& e) {
        // The distinction decides the transfer's fate: an altered block goes on as an ordinary
        // error and ends in "erreur", while the other block failures become a break that is tried
        // again.
        if (e.genre() == ErreurBloc::Genre::alteree) throw;
        throw CoupureTransfert(e);
    }
}

// The only failure of a block's write is the socket's.
void ecrire_trame(SessionTransfert& session, const TrameTransfert& trame) {
    // Encoded outside the try, so that a failure to encode is not mistaken for a broken connection
    // and retried.
    const Octets clair = encoder_trame_transfert(trame);
    try {
        ecrire_bloc_chiffre(session.session, clair);
    } catch (const Erreur& e) {
        throw CoupureTransfert(e);
    }
}

// Flushes to stable storage, again when a signal interrupts it.
void synchroniser(int fd, bool donnees_seules, const fs::path& chemin) {
    for (;;) {
        const int r = donnees_seules ? ::fdatasync(fd) : ::fsync(fd);
        if (r == 0) return;
        if (errno != EINTR) throw Erreur::systeme("écriture de " + chemin.string(), errno);
    }
}

// Appends to the partial file; false when the disk is full, so that the
// caller frees what it wrote rather than leave a volume with no room even
// for the list of transfers.
bool ajouter_au_partiel(int fd, std::span<const std::uint8_t> octets, const fs::path& chemin) {
    std::size_t ecrit = 0;
    // A write may take fewer bytes than asked: of 65,536 bytes, 40,000 may go first and the
    // remaining 25,536 on the next turn. A signal before any byte was written just repeats the
    // call.
    while (ecrit < octets.size()) {
        const ssize_t n = ::write(fd, octets.data() + ecrit, octets.size() - ecrit);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) return false;
        if (n < 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
        ecrit += static_cast<std::size_t>(n);
    }
    return true;
}

// Moves the partial file to a free name of `dossier` without ever
// replacing an entry; a move that cannot be made (another volume) copies.
fs::path placer(const fs::path& partiel, const fs::path& dossier, const std::string& nom) {
    for (int essai = 0; essai < 100; ++essai) {
        // The name is only free at the moment it is looked up, so each attempt looks again;
        // RENAME_NOREPLACE makes the kernel refuse a name taken in between.
        const fs::path cible = nom_de_fichier_libre(dossier, nom);
        if (::renameat2(AT_FDCWD, partiel.c_str(), AT_FDCWD, cible.c_str(), RENAME_NOREPLACE) == 0) return cible;
        if (errno == EEXIST) continue;  // taken meanwhile: the next free name
        std::error_code ec;
        // Without an overwrite option the copy also fails on an existing target, which leads to
        // another attempt below and keeps the rule that no entry is replaced.
        fs::copy_file(partiel, cible, fs::copy_options::none, ec);
        if (!ec) {
            fs::permissions(cible, fs::perms::owner_read | fs::perms::owner_write, ec);
            // The partial copy sits in clear: overwritten before it goes.
            try {
                effacer_fichier_sur(partiel);
            } catch (const Erreur&) {
            }
            return cible;
        }
        if (ec == std::errc::file_exists) continue;
        fs::remove(cible, ec);
        throw Erreur::systeme("copie vers " + cible.string(), ec.value());
    }
    throw Erreur("copie vers " + dossier.string() + " : aucun nom libre");
}

std::string recevoir_fichier(const TacheTelechargement& tache, SessionTransfert& session, const Transfert& t) {
    EtatPartage& etat = *tache.etat;
    // The partial folder of this transfer, and its file.
    const fs::path en_cours = etat.dossier / "en-cours";
    const std::string id_sur = nom_de_fichier_sur(t.id);
    const fs::path dossier_partiel = en_cours / id_sur;
    creer_dossiers_prives(dossier_partiel);
    const fs::path partiel = dossier_partiel / "fichier";
    std::error_code ec;
    std::uint64_t reprise = 0;
    // The size read here serves the space check and the progress figures; echanger_fichier
    // measures the file again for the offset it requests. A missing or unreadable partial counts
    // as 0.
    if (const auto taille = fs::file_size(partiel, ec); !ec)
        reprise = taille > t.octets ? 0 : taille;  // a longer one is deleted before the request

    creer_dossiers_prives(etat.dossier_recus);
    // The subtraction cannot wrap, as reprise is at most t.octets. With 4,000,000 bytes already
    // here out of 10,000,000, only 6,000,000 plus the margin must be free.
    verifier_espace_libre(etat.dossier_recus, t.octets - reprise, tache.octets_libres);

    ProgressionTransfert progression = debuter_progression(tache.etat, t.id, reprise, tache.arret);
    echanger_fichier(session, t.offre, "", partiel, t.octets, t.nom, [&](std::uint64_t total) {
        // The exchange reports the file's total, resumed part included, but the progress wants
        // what this session brought: a total of 5,000,000 after resuming at 4,000,000 gives
        // 1,000,000. An already complete partial gives 0.
        return noter_progression_transfert(progression, total > reprise ? total - reprise : 0);
    });

    // The digest covers the whole partial, including bytes kept from earlier sessions. On a
    // mismatch the partial is deleted, otherwise a new attempt would find it complete and fail the
    // same way again.
    if (minuscules(empreinte_fichier(partiel)) != minuscules(t.sha256)) {
        fs::remove(partiel, ec);
        throw Erreur("« " + t.nom + " » ne correspond pas à son empreinte SHA-256 : fichier altéré, refusé.");
    }
    const fs::path final = placer(partiel, etat.dossier_recus, nom_de_fichier_sur(t.nom));
    try {
        // The file already has its final place, so a leftover partial folder does not make the
        // transfer fail.
        supprimer_dossier_partiel(en_cours, id_sur);
    } catch (const std::exception&) {
    }
    try {
        // Protection comes after placement, because it depends on the destination folder. If it
        // fails, the received file is erased and the protection error is the one rethrown, even
        // when the erasing fails too.
        chiffrement::chiffrer_si_protege(etat.dossier_recus, final);
    } catch (const Erreur&) {
        try {
            effacer_fichier_sur(final);
        } catch (const Erreur&) {
        }
        throw;
    }
    return final.string();
}

// Steps up to the session, then the file's or the pack's own.
std::string telecharger(const TacheTelechargement& tache) {
    // Works on a copy from here on: changes made to the listed transfer during the download are
    // not seen by these steps.
    const Transfert t = trouver_transfert(*tache.etat, tache.id);
    const auto terminal = std::find_if(tache.terminaux.begin(), tache.terminaux.end(),
                                       [&](const TerminalEnPortee& x) { return x.noeud == t.source; });
    if (terminal == tache.terminaux.end()) throw Erreur("Le terminal n'est plus sur le Wi-Fi local.");
    const std::string adresse = terminal->adresse.texte();
    if (!adresse_locale(terminal->adresse))
        throw Erreur(adresse + " n'est pas une adresse du réseau local : transfert refusé.");
    if (tache.cle_groupe.octets().size() < cle_groupe_min_transfert)
        throw Erreur("Clé du groupe trop courte pour le transfert de fichiers.");
    SessionTransfert session;
    try {
        // The refusal is recognised below by its exact text, so that wording must stay the same as
        // the one ouvrir_session_transfert throws; otherwise a terminal of another group would be
        // retried as a broken connection.
        session = ouvrir_session_transfert(terminal->adresse, tache.cle_groupe.octets(), tache.noeud);
    } catch (const Erreur& e) {
        // A hello of another group is a refusal; the rest is the connection's.
        if (e.what() == adresse + " n'est pas un terminal du groupe.") throw;
        throw CoupureTransfert(e);
    }
    // An address can pass to another device between the listing and the connection, so the node
    // that answered must be the one that made the offer.
    if (session.noeud_serveur != t.source) throw Erreur("Un autre terminal répond à l'adresse de " + adresse + ".");
    if (t.genre == "pack") {
        if (!tache.packs) throw Erreur("Réception des packs indisponible.");
        return recevoir_pack(tache.etat, session, t, tache.arret, *tache.packs, tache.octets_libres);
    }
    return recevoir_fichier(tache, session, t);
}

}  // namespace

std::string texte_mega_octets(std::uint64_t octets) {
    // Rounds to the nearest tenth: 12,460,000 bytes give 124 tenths, plus 1 for the remaining
    // 60,000, hence "12,5 Mo". Testing the remainder rather than adding 50,000 first avoids an
    // overflow near the type's maximum.
    const std::uint64_t dixiemes = octets / 100'000 + (octets % 100'000 >= 50'000 ? 1 : 0);
    return std::to_string(dixiemes / 10) + "," + std::to_string(dixiemes % 10) + " Mo";
}

void verifier_espace_libre(const fs::path& dossier, std::uint64_t a_recevoir, const OctetsLibres& libres) {
    const auto libre = libres ? libres(dossier) : octets_libres(dossier);
    if (!libre) return;
    // The sum saturates instead of wrapping, since a huge size would otherwise yield a small need
    // and pass. For 6,000,000 bytes to receive, 73,108,864 must be free.
    const std::uint64_t besoin =
        a_recevoir > ~std::uint64_t{0} - marge_espace_libre ? ~std::uint64_t{0} : a_recevoir + marge_espace_libre;
    if (*libre < besoin)
        throw Erreur("Espace insuffisant : " + texte_mega_octets(a_recevoir) + " à recevoir, " +
                     texte_mega_octets(*libre) + " libres.");
}

Transfert trouver_transfert(EtatPartage& etat, std::string_view id) {
    std::lock_guard verrou(etat.verrou);
    const Transfert* t = chercher_transfert(etat, id);
    if (!t) throw Erreur("Transfert inconnu.");
    // Copied while the lock is still held; the pointer into the list must not outlive it.
    return *t;
}

void echanger_fichier(SessionTransfert& session, std::string_view offre, std::string_view chemin,
                      const fs::path& partiel, std::uint64_t attendu, const std::string& libelle,
                      const SuiviReception& suivi) {
    std::error_code ec;
    std::uint64_t reprise = 0;
    // Looks at the entry itself without following a link, so a symbolic link, even a dangling one,
    // counts as existing and is refused as not a regular file.
    const auto statut = fs::symlink_status(partiel, ec);
    const bool existe = fs::exists(statut);
    if (existe) {
        if (!fs::is_regular_file(statut)) throw Erreur("lecture de " + partiel.string() + " : pas un fichier");
        reprise = fs::file_size(partiel, ec);
        if (ec) throw Erreur::systeme("lecture de " + partiel.string(), ec.value());
        if (reprise > attendu) {
            if (!fs::remove(partiel, ec) || ec) throw Erreur::systeme("suppression de " + partiel.string(), ec.value());
            reprise = 0;
        }
    }
    // Existence is tested as well as length: for an expected size of 0 with no partial yet, both
    // lengths are 0, but the request must still run so that the file gets created.
    if (existe && reprise == attendu) {
        (void)suivi(attendu);
        return;
    }
    creer_dossiers_prives(partiel.parent_path());

    ecrire_trame(session, trame::Lire{std::string(offre), std::string(chemin), reprise});
    const TrameTransfert reponse = lire_trame(session);
    const auto* debut = std::get_if<trame::Debut>(&reponse);
    if (!debut) throw Erreur("réponse inattendue : " + forme_debug(reponse));
    // Checked before the partial is opened, so bytes of a file whose size has changed are not
    // appended to those of the earlier one.
    if (debut->taille != attendu)
        throw Erreur(libelle + " a changé chez l'autre terminal (" + std::to_string(debut->taille) + " octets au lieu de " +
                     std::to_string(attendu) + ").");

    // Never through a link planted in the partial folder.
    Descripteur fichier(::open(partiel.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fichier.valide()) throw Erreur::systeme("écriture de " + partiel.string(), errno);
    std::uint64_t total = reprise;
    for (;;) {
        TrameTransfert t = lire_trame(session);
        if (auto* d = std::get_if<trame::Donnees>(&t)) {
            // Total never exceeds attendu, so the subtraction cannot wrap. With 1,000 bytes
            // expected and 900 held, a piece of 101 is refused before any of it is written.
            if (d->octets.size() > attendu - total)
                throw Erreur(libelle + " : l'autre terminal envoie plus que la taille annoncée.");
            // The descriptor is closed before the removal because the system frees a deleted
            // file's blocks only once no descriptor holds it open.
            if (!ajouter_au_partiel(fichier.get(), d->octets, partiel)) {
                (void)fichier.fermer();
                fs::remove(partiel, ec);
                throw Erreur("Espace insuffisant : le disque s'est rempli pendant la réception de " + libelle +
                             ", fichier partiel supprimé.");
            }
            total += d->octets.size();
            // The piece is already written when the stop is noticed, so the partial's length stays
            // a valid offset for resuming.
            if (!suivi(total)) {
                synchroniser(fichier.get(), true, partiel);
                throw Erreur("Transfert interrompu : il reprendra là où il s'est arrêté.");
            }
        } else if (std::holds_alternative<trame::Fin>(t)) {
            // Flushed before the size is checked: a Fin that comes too early raises an error but
            // leaves the received bytes on disk for another attempt.
            synchroniser(fichier.get(), false, partiel);
            if (fichier.fermer() != 0 && errno != EINTR) throw Erreur::systeme("écriture de " + partiel.string(), errno);
            if (total != attendu)
                throw Erreur(libelle + " incomplet (" + std::to_string(total) + " octets sur " + std::to_string(attendu) +
                             ").");
            return;
        } else {
            throw Erreur("réponse inattendue : " + forme_debug(t));
        }
    }
}

void telecharger_transfert(TacheTelechargement tache) {
    std::optional<std::string> issue;
    std::optional<std::string> echec;
    bool coupure = false;
    try {
        issue = telecharger(tache);
    } catch (const CoupureTransfert& e) {
        echec = e.what();
        coupure = true;
    } catch (const std::exception& e) {
        echec = e.what();
    }
    EtatPartage& etat = *tache.etat;
    {
        std::lock_guard verrou(etat.verrou);
        // Cleared ahead of the early returns below, so that no outcome leaves a finished download
        // marked as under way.
        etat.transfert_en_cours.reset();
        Transfert* t = chercher_transfert(etat, tache.id);
        // The transfer may have left the list during the download; there is then nothing to
        // record.
        if (!t) return;
        // Stopped by the program's exit, not by the user: the transfer stays
        // "en-cours" as saved, which the next start turns back to waiting.
        if (!issue && etat.arret_serveur.load()) return;
        t->debit = 0;
        // The order of these cases matters. A finished file counts as "termine" even if a stop
        // arrived late, and a stop by the user wins over a broken connection, which would
        // otherwise restart the transfer by itself.
        if (issue) {
            t->etat = "termine";
            t->fait = t->octets;
            t->chemin = *issue;
            t->erreur.reset();
        } else if (tache.arret && tache.arret->load()) {
            t->etat = "interrompu";
            t->erreur.reset();
        } else if (coupure) {
            t->etat = "en-attente";
            // The earliest time of the next attempt, 10,000 ms from now.
            t->prochain_essai_ms = maintenant_ms() + delai_reprise_coupure_ms;
            // The socket's own words (often the system's, in English) are for the log.
            std::cerr << "partage : coupure pendant la réception de " << t->nom << " : " << *echec << '\n';
            t->erreur = std::string(prefixe_coupure) + std::string(phrase_coupure);
        } else {
            t->etat = "erreur";
            t->erreur = *echec;
        }
        enregistrer_transferts_signale(etat);
    }
    // Called once the lock's block has ended, so the interface is not notified with the sharing
    // lock held.
    notifier_partage(etat);
}

}  // namespace tarvik::app
