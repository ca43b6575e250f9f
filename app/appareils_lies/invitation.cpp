/*
 * Links two devices, from the invitation on one to the change of household on the other. The
 * inviting side opens a UDP port, hands it to a pairing thread and shows a number, a link and a QR
 * code; the joining side searches by number or reads a link, and both ways yield a Charge.
 * examiner_liaison summarises that Charge and stores it as pending, and accepter_liaison later
 * applies it. A switch that erases the old rows goes through a side file, which
 * achever_changement_foyer can pick up again after a stop. Changes of record end with
 * lancer_synchro_foyer, so that the service follows the new key.
 */
#include "app/appareils_lies/invitation.h"

#include <algorithm>
#include <map>
#include <thread>

#include "app/service_web/service_web.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/qr_svg.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/capture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/schema.h"
#include "radio/poste/chargement_poste.h"
#include "radio/reseau/appairage.h"
#include "radio/reseau/datagrammes.h"

namespace tarvik::app {

namespace {

namespace reseau = radio::reseau;
using nlohmann::json;
using nlohmann::ordered_json;

// The whole search by number, counted from its start. With a request every 500 ms, that allows
// about 24 sends.
constexpr std::int64_t delai_recherche_ms = 12'000;
// How long the search goes on after a first refusal, as another inviting device on the network may
// still accept the number.
constexpr std::int64_t delai_apres_echec_ms = 2'000;
constexpr std::int64_t relance_demande_ms = 500;
// A datagram can be lost, and the search ends right after this one is sent, so it goes out several
// times at once.
constexpr int envois_confirmation = 3;
// 10 minutes, used for the expiry time shown. The messages below spell out the same duration and
// have to change with it.
constexpr std::uint64_t duree_invitation_ms = 600'000;

void emettre(EtatLiaison& etat, std::string_view evenement) {
    if (etat.services.emettre) etat.services.emettre(evenement);
}

// Takes the text over: its characters are wiped after the conversion, so the caller must not read
// the string again.
OctetsSecrets secret_de(std::string&& texte) {
    OctetsSecrets o(octets_de(texte));
    effacer_memoire(texte.data(), texte.size());
    return o;
}

// The data may go only where the new record can be written.
void exiger_groupe_ecrivable(EtatLiaison& etat) {
    // Without a household database this check is passed over, and only the folder's state below
    // decides.
    if (etat.services.foyer) {
        const std::lock_guard base(etat.services.foyer->verrou);
        if (etat.services.foyer->provisoire) throw Erreur(chiffrement::message_verrouille);
    }
    // The folder holding the record can be locked separately from the database, so both are asked.
    if (chiffrement::cle_du_chemin(etat.chemin).etat == chiffrement::CleDossier::Etat::Verrouillee)
        throw Erreur(chiffrement::message_verrouille);
}

// Lets the erase skip a table of the schema list that this database does not have; a DELETE on it
// would fail and undo the whole switch.
bool table_presente(base::Connexion& cx, std::string_view nom) {
    auto r = cx.preparer("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    r.lier(1, std::string(nom));
    return r.pas();
}

}  // namespace

std::string lien_liaison(const Charge& charge) { return lien_liaison(charge, adresse_service_web()); }
Charge lire_lien_liaison(std::string_view texte) { return lire_lien_liaison(texte, adresse_service_web()); }

// ---- The summary ----

ordered_json apercu_en_json(const ApercuLiaison& a) {
    // Absent values are written as null rather than left out, so a reader finds the same keys each
    // time.
    ordered_json j;
    j["role"] = nom_role_invitation(a.role);
    j["de"] = a.de;
    j["groupe"] = a.groupe ? ordered_json(*a.groupe) : ordered_json(nullptr);
    j["remplace_groupe"] = a.remplace_groupe ? ordered_json(*a.remplace_groupe) : ordered_json(nullptr);
    j["deja_membre"] = a.deja_membre;
    j["lignes_locales"] = a.lignes_locales;
    return j;
}

ApercuLiaison examiner_liaison(EtatLiaison& etat, Charge charge, const std::optional<radio::meshtastic::CanalPrive>& canal) {
    ApercuLiaison a;
    a.role = charge.role;
    a.de = charge.de;
    if (charge.groupe) {
        const auto lu = radio::meshtastic::lire_lien_canal(*charge.groupe);
        a.groupe = lu.nom;
        // Keys are compared, not names: the same channel under another name replaces nothing, and
        // a device without a channel has nothing to replace.
        if (canal && canal->cle != lu.cle) a.remplace_groupe = canal->nom;
    }
    if (charge.role == RoleInvitation::foyer) {
        const Cle32 cle = lire_cle_foyer(charge);
        const auto groupe = groupe_courant(etat);
        // The comparison is between decoded keys; a held record whose key does not decode counts
        // as another household.
        const auto tenue = groupe ? cle_du_groupe(groupe->cle) : std::nullopt;
        a.deja_membre = tenue && *tenue == cle;
        // Rows are counted only when accepting would change household, since that is when the user
        // has to choose between keeping and erasing them. Otherwise the count stays at its
        // default.
        if (!a.deja_membre && etat.services.foyer) {
            const std::lock_guard base(etat.services.foyer->verrou);
            a.lignes_locales = foyer::compter_lignes_synchro(etat.services.foyer->connexion);
        }
    }
    {
        const std::lock_guard verrou(etat.verrou_en_attente);
        // Stored last: if reading the channel link or the key throws, the previously pending
        // invitation is still there. A new one replaces it.
        etat.en_attente = std::move(charge);
    }
    return a;
}

// ---- Inviting ----

ordered_json inviter_appareil(EtatLiaison& etat, RoleInvitation role, const std::optional<radio::meshtastic::CanalPrive>& canal,
                              std::string_view prefixe) {
    // The previous pairing thread is joined first, because it owns the socket bound to the pairing
    // port that is opened again below.
    fermer_invitation(etat);
    std::optional<std::string> lien_canal;
    if (canal) lien_canal = radio::meshtastic::ecrire_lien_canal(*canal, prefixe);
    // A group invitation consists of the channel link alone, so it needs a channel. A household
    // invitation may go without one, and `groupe` then stays empty.
    if (role == RoleInvitation::groupe && !lien_canal)
        throw Erreur("Créez d'abord le canal privé du groupe, ou invitez cet appareil comme membre du foyer.");

    Charge charge;
    charge.role = role;
    charge.groupe = lien_canal;
    if (role == RoleInvitation::foyer) {
        const auto groupe = groupe_courant(etat);
        std::optional<Cle32> cle = groupe ? cle_du_groupe(groupe->cle) : std::nullopt;
        // The first invitation creates the household. The record is saved, with sync on and no
        // devices, before anything is shown: if the data is locked the save throws and no
        // invitation opens. A held key that does not decode is replaced in the same way, keeping
        // this device's name.
        if (!cle) {
            const auto neuve = reseau::octets_aleatoires();
            cle = Cle32(std::span<const std::uint8_t, 32>(neuve));
            enregistrer_groupe(etat, appareils_lies::Enregistre{texte_cle_groupe(*cle), true, groupe ? groupe->nom : "", {}});
        }
        charge.foyer = texte_cle_groupe(*cle);
    }
    charge.de = nom_appareil_local(etat);

    // The group role shares the plain channel link; the household role wraps the whole charge, key
    // included, in a link of its own.
    std::string lien = role == RoleInvitation::groupe ? *lien_canal : lien_liaison(charge);
    std::string numero = reseau::tirer_numero_liaison();
    // Opened before any thread exists, so a port already in use ends the call with no thread to
    // stop.
    reseau::Socket socket = reseau::ouvrir_port_udp(adresse_service(etat.services.reseau, etat.services.reseau.port_liaison));
    // Read back from the socket, since a configured port of 0 lets the system choose one.
    const std::uint16_t port = reseau::adresse_liee(socket.fd()).port();
    std::string json_charge = ecrire_charge(charge);
    // The charge has to fit in a single datagram. The text carries the key, so it is wiped before
    // the error leaves.
    if (json_charge.size() > octets_max_charge) {
        const std::size_t n = json_charge.size();
        effacer_memoire(json_charge.data(), json_charge.size());
        throw Erreur("Invitation de " + std::to_string(n) + " octets, trop longue pour un datagramme.");
    }
    // The number and the link are both used here, before they are moved into the invitation below.
    const reseau::MotDePasseLiaison mot = reseau::lire_numero_liaison(numero);
    std::string svg = qr_svg(lien);

    Invitation invitation;
    invitation.etat = {};
    invitation.numero = std::move(numero);
    invitation.lien = secret_de(std::move(lien));
    invitation.qr_svg = secret_de(std::move(svg));
    invitation.expire = etat.services.horloge.ms() + duree_invitation_ms;
    invitation.role = role;
    invitation.port = port;

    reseau::InvitationAppairage appairage;
    appairage.voie = reseau::voie_udp(std::move(socket));
    appairage.mot_de_passe = mot;
    appairage.charge = OctetsSecrets(std::span(reinterpret_cast<const std::uint8_t*>(json_charge.data()), json_charge.size()));
    effacer_memoire(json_charge.data(), json_charge.size());
    // The flag is shared with the invitation: fermer_invitation raises it to end the pairing loop,
    // and `noter` uses the pointer to recognise its own invitation.
    appairage.arret = invitation.arret;
    appairage.horloge = {etat.services.horloge.monotone, etat.services.horloge.dormir};
    // The thread holds the state by reference: every close joins it before the state can go.
    // The outcome is shown when it comes; the run then goes on telling late devices why it closed.
    const auto noter = [&etat, arret = appairage.arret](reseau::IssueInvitation issue) {
        {
            const std::lock_guard verrou(etat.verrou_invitation);
            // The pointers are compared, not the flags' values: an outcome arriving after the
            // invitation was closed or replaced by another belongs to neither and is dropped.
            if (!etat.invitation || etat.invitation->arret != arret) return;
            // The first outcome stands: a failure while late devices are
            // told why it closed does not undo a device's joining.
            if (etat.invitation->etat.etat != reseau::EtatInvitation::attente) return;
            etat.invitation->etat = std::move(issue);
        }
        // Done after the lock is released, so a listener can build the view, which takes
        // verrou_invitation.
        etat.synchro_demandee.store(true);
        emettre(etat, "liaison-maj");
    };
    appairage.conclure = noter;
    // `noter` is captured separately because the copy in `conclure` goes into boucle_appairage
    // with `a`, and the handler still needs one. An exception leaving a thread would end the
    // program, so it becomes the error outcome.
    invitation.fil = std::thread([noter, a = std::move(appairage)]() mutable {
        try {
            reseau::boucle_appairage(std::move(a));
        } catch (const std::exception& e) {
            noter({reseau::EtatInvitation::erreur, {}, e.what()});
        }
    });
    {
        const std::lock_guard verrou(etat.verrou_invitation);
        etat.invitation = std::move(invitation);
    }
    // The device about to join will look for a peer, so the service has to run with the key just
    // shared. If it already does, this call keeps it.
    lancer_synchro_foyer(etat);
    return vue_liaison(etat);
}

// ---- Joining by number ----

std::string phrase_invitation_fermee(radio::reseau::AvisAppairage avis) {
    const std::string essais = std::to_string(reseau::tentatives_invitation);
    // There is no default case, so a compiler can warn when a new notice has no sentence. The
    // empty text at the end answers only values outside these four.
    switch (avis) {
        case reseau::AvisAppairage::numero_incorrect:
            return "Numéro incorrect. Après " + essais + " essais, l'invitation se ferme : il faudra un nouveau numéro.";
        case reseau::AvisAppairage::utilisee:
            return "L'invitation est fermée : un autre appareil l'a déjà utilisée, et elle ne sert qu'à un appareil. "
                   "Ouvrez-en une nouvelle sur l'appareil qui invite.";
        case reseau::AvisAppairage::epuisee:
            return "L'invitation est fermée après " + essais +
                   " essais avec un mauvais numéro. Ouvrez-en une nouvelle sur l'appareil qui invite : elle aura un "
                   "autre numéro.";
        case reseau::AvisAppairage::expiree:
            return "L'invitation est fermée : ses 10 minutes sont passées. Ouvrez-en une nouvelle sur l'appareil qui "
                   "invite.";
    }
    return {};
}

void noter_nom_en_attente(EtatLiaison& etat, std::string_view nom) {
    // The name shares the lock of `en_attente`, and accepter_liaison reads the two together. Blank
    // input is stored as empty, which means that no name was given.
    const std::lock_guard verrou(etat.verrou_en_attente);
    etat.nom_en_attente = debut_caracteres(rogner_blancs(nom), caracteres_max_nom_local);
}

Charge chercher_invitation(EtatLiaison& etat, std::string_view numero, std::string_view nom_donne) {
    // Blocks the calling thread until a charge arrives or the search fails. Each round reads the
    // waiting datagrams, checks the time limits, resends the request if it is due, then sleeps.
    // The charge is returned without being stored as pending.
    const reseau::MotDePasseLiaison mot = reseau::lire_numero_liaison(numero);
    // Typed on the inviting device itself, it would only spend an attempt
    // of the invitation this device shows.
    {
        // Only digits are kept, so a number typed with spaces or dashes still matches the stored
        // one. An invitation that is no longer waiting does not block the search.
        std::string chiffres;
        for (const char c : numero)
            if (c >= '0' && c <= '9') chiffres += c;
        const std::lock_guard verrou(etat.verrou_invitation);
        if (etat.invitation && etat.invitation->etat.etat == reseau::EtatInvitation::attente &&
            etat.invitation->numero == chiffres)
            throw Erreur(
                "C'est le numéro de l'invitation ouverte sur cet appareil : tapez-le sur l'appareil qui doit "
                "rejoindre le foyer.");
    }
    const auto& config = etat.services.reseau;
    // Port 0 takes any free port: the search can run while the pairing port is in use on this
    // device. Requests still go to the pairing port of the others.
    const reseau::Socket socket = reseau::ouvrir_port_udp(config.liaison.avec_port(0));
    const auto destinations = reseau::destinations_service(config, config.port_liaison);

    reseau::RejointAppairage rejoint;
    const auto tirage = reseau::octets_aleatoires();
    std::copy_n(tirage.begin(), rejoint.identifiant.size(), rejoint.identifiant.begin());
    // A second draw, because the identifier travels in the datagrams and must not share bytes with
    // the exchange's seed.
    const auto graine = reseau::octets_aleatoires();
    rejoint.spake2 = reseau::demarrer_appairage_rejoint(mot, graine);
    // Built once and resent unchanged, so an answer to any of its copies fits the same exchange.
    const Octets demande = reseau::demande_appairage(rejoint);
    const std::string donne = rogner_blancs(nom_donne);
    // The name typed for this join comes first, then the device's own, cut to what the pairing
    // protocol takes.
    const std::string nom =
        debut_caracteres(donne.empty() ? nom_appareil_local(etat) : donne, reseau::caracteres_nom_appairage);

    const auto& horloge = etat.services.horloge;
    const auto debut = horloge.monotone();
    const auto ecoule = [&] {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(horloge.monotone() - debut).count());
    };
    // Times here are in milliseconds since `debut`; an empty value means that it has not happened
    // yet.
    std::optional<std::int64_t> premier_echec;
    std::optional<std::pair<std::int64_t, reseau::AvisAppairage>> fermeture;
    std::optional<std::int64_t> dernier_envoi;
    // The keys of each inviting device that answered, by its address.
    std::map<std::string, reseau::ClesAppairage> echanges;
    // A closure notice wins over a wrong number, whichever came first, because it tells the user
    // that trying again is useless.
    const auto fin = [&]() -> Erreur {
        if (fermeture) return Erreur(phrase_invitation_fermee(fermeture->second));
        return Erreur(phrase_invitation_fermee(reseau::AvisAppairage::numero_incorrect));
    };
    for (;;) {
        for (const reseau::Datagramme& d : reseau::recevoir_datagramme(socket.fd())) {
            const std::span<const std::uint8_t> o = d.octets;
            if (auto cles = reseau::lire_echange_appairage(rejoint, o, d.source)) {
                // The name proves the number; the invitation comes only after it.
                reseau::envoyer_datagramme(socket.fd(), d.source, reseau::nom_appairage(rejoint.identifiant, cles->rejoint, nom));
                // Each resent request can bring a new answer from the same device. The latest keys
                // replace the earlier ones, and several inviting devices can be followed at once.
                echanges.insert_or_assign(d.source.texte(), *cles);
                continue;
            }
            if (const auto avis = reseau::lire_avis_appairage(rejoint.identifiant, o, d.source)) {
                // Another inviting device may still answer: the first notice waits 2 s.
                if (*avis == reseau::AvisAppairage::numero_incorrect) {
                    // Only the first refusal sets the time. Repeats arrive with each resend and
                    // would otherwise keep pushing the 2 s wait back.
                    if (!premier_echec) premier_echec = ecoule();
                } else if (!fermeture) {
                    fermeture = {ecoule(), *avis};
                }
                continue;
            }
            std::optional<Octets> charge;
            // Opened with the keys agreed with that very address; a datagram from an address
            // without an exchange is not tried this way.
            if (const auto e = echanges.find(d.source.texte()); e != echanges.end())
                charge = reseau::lire_charge_appairage(rejoint.identifiant, e->second.invite, o, d.source);
            if (!charge && o.size() > reseau::taille_demande_appairage) {
                // An older inviting device seals the invitation in its first answer.
                auto reponse = reseau::lire_reponse_appairage(rejoint, o, d.source);
                if (!reponse) {
                    // An answer of the right kind that carries this search's identifier but does
                    // not open means a wrong number. The length is tested first, because byte 4
                    // and the identifier from byte 5 are read after it, and a source that is not
                    // local is ignored.
                    if (o.size() >= 70 && o[4] == static_cast<std::uint8_t>(reseau::GenreAppairage::reponse) &&
                        std::equal(rejoint.identifiant.begin(), rejoint.identifiant.end(), o.begin() + 5) &&
                        reseau::adresse_locale(d.source) && !premier_echec)
                        premier_echec = ecoule();
                    continue;
                }
                const Octets confirmation = reseau::nom_appairage(rejoint.identifiant, reponse->cle_rejoint, nom);
                for (int i = 0; i < envois_confirmation; ++i) reseau::envoyer_datagramme(socket.fd(), d.source, confirmation);
                charge = std::move(reponse->charge);
            }
            if (!charge) continue;
            Charge c = lire_charge(*charge);
            effacer_memoire(charge->data(), charge->size());
            return c;
        }
        const std::int64_t t = ecoule();
        // A closure noted at 3,100 ms ends the search on the first round at or after 5,100 ms,
        // unless a charge arrives in between and returns first.
        if (fermeture && t - fermeture->first >= delai_apres_echec_ms) throw fin();
        if (premier_echec && t - *premier_echec >= delai_apres_echec_ms) throw fin();
        // The overall limit also cuts the 2 s wait short: a refusal at 11,000 ms is reported at
        // 12,000. A known reason is preferred to the general message.
        if (t >= delai_recherche_ms) {
            if (premier_echec || fermeture) throw fin();
            throw Erreur(
                "Aucun appareil n'a répondu. Vérifiez que les deux appareils sont sur le même Wi-Fi et que "
                "l'invitation est encore affichée : elle se ferme après 10 minutes, après 5 essais ou une fois "
                "qu'un appareil l'a utilisée, et il faut alors en ouvrir une nouvelle.");
        }
        // The first round sends at once because nothing has been sent yet. The limits are checked
        // before this, so no request leaves after the deadline.
        if (!dernier_envoi || t - *dernier_envoi >= relance_demande_ms) {
            for (const auto& vers : destinations) reseau::envoyer_datagramme(socket.fd(), vers, demande);
            dernier_envoi = t;
        }
        // The pause uses the injected clock while the limits use `monotone`, so clocks supplied by
        // a test have to advance together or the loop does not end.
        horloge.dormir(reseau::pause_invitation);
    }
}

// ---- Accepting ----

void effacer_donnees_foyer(foyer::EtatFoyer& f) {
    // Takes the database lock itself, so the caller must not hold it.
    const std::lock_guard base(f.verrou);
    base::Connexion& cx = f.connexion;
    // SQLite's secure_delete overwrites deleted content with zeros instead of only marking its
    // pages as free.
    foyer::sous_secure_delete(cx, [&] {
        base::Transaction transaction(cx);
        // The journal is suspended and resumed inside the same transaction as the deletes, which
        // takes effect only at valider.
        foyer::suspendre_journal(cx, true);
        const auto tables = foyer::schema::tables_synchro();
        // The list is walked backwards, so that a table listed later, which may refer to an
        // earlier one, is emptied before it.
        for (auto t = tables.rbegin(); t != tables.rend(); ++t)
            if (table_presente(cx, t->nom)) cx.executer("DELETE FROM " + foyer::identifiant_sql(t->nom));
        // With the rows go what this device had set aside of them.
        // "WHERE true": a bare DELETE empties the table without telling the
        // connection's change hook, and the kept log index would keep its keys.
        cx.executer("DELETE FROM synchro_lignes WHERE true; DELETE FROM synchro_attentes; DELETE FROM synchro_rejets; "
                    "DELETE FROM synchro_remplacees; DELETE FROM synchro_pairs");
        foyer::suspendre_journal(cx, false);
        transaction.valider();
    });
}

fs::path chemin_changement_foyer(const EtatLiaison& etat) {
    fs::path p = etat.chemin;
    // += appends to the file name without a separator: foyer.json becomes foyer.json.rejoint in
    // the same folder, so the final rename stays on one file system.
    p += ".rejoint";
    return p;
}

// The side file marks an unfinished switch and disappears only with the rename. A stop before that
// point makes the next call run the steps again, and erasing rows already gone changes nothing.
// The sync service is left stopped, so the caller has to start it.
bool achever_changement_foyer(EtatLiaison& etat) {
    const fs::path attente = chemin_changement_foyer(etat);
    std::error_code ec;
    if (!fs::exists(attente, ec) || !etat.services.foyer) return false;
    {
        // The lock is released after the check, because effacer_donnees_foyer takes it again.
        const std::lock_guard base(etat.services.foyer->verrou);
        if (etat.services.foyer->provisoire) return false;
    }
    auto groupe = radio::lire_groupe_appareils(attente);
    // The new record is read before anything is erased: if it cannot be read, the old household
    // keeps its rows and its service.
    if (!groupe) return false;
    // The old household's service must not bring its rows back during the erase.
    arreter_synchro_foyer(etat);
    effacer_donnees_foyer(*etat.services.foyer);
    if (etat.services.etape) etat.services.etape("effacement");
    const std::lock_guard verrou(etat.verrou_groupe);
    // The rename replaces the old record with the new one, and the held record changes only after
    // it succeeds. verrou_groupe is taken after the join and the erase, so it is not held while
    // waiting for the sync thread.
    fs::rename(attente, etat.chemin, ec);
    if (ec) throw Erreur::systeme("remplacement de " + etat.chemin.string(), ec.value());
    etat.groupe = std::move(groupe);
    return true;
}

ordered_json accepter_liaison(EtatLiaison& etat, bool garder_donnees, const AppliquerCanal& appliquer_canal) {
    std::optional<Charge> charge;
    std::string nom_donne;
    {
        const std::lock_guard verrou(etat.verrou_en_attente);
        // Copied, not taken: if a step below fails, the invitation stays pending and the user can
        // accept again.
        charge = etat.en_attente;
        nom_donne = etat.nom_en_attente;
    }
    if (!charge) throw Erreur("Aucune invitation en attente.");
    const auto ancien = groupe_courant(etat);
    std::optional<std::string> cle;
    bool autre_foyer = false;
    if (charge->role == RoleInvitation::foyer) {
        cle = texte_cle_groupe(lire_cle_foyer(*charge));
        // Having no record counts as another household, so `ancien` is known to exist wherever
        // autre_foyer is false.
        autre_foyer = !(ancien && ancien->cle == *cle);
        // Checked before the channel is applied; otherwise a locked vault would leave the device
        // with the new channel but the old household.
        if (autre_foyer) exiger_groupe_ecrivable(etat);
    }
    if (charge->groupe) appliquer_canal(*charge->groupe);
    if (cle) {
        if (!autre_foyer) {
            // Already in this household: the record is written only if sync was off or a different
            // name was given. Its list of devices is kept.
            if (!ancien->actif || (!nom_donne.empty() && nom_donne != ancien->nom)) {
                auto copie = *ancien;
                copie.actif = true;
                if (!nom_donne.empty()) copie.nom = nom_donne;
                enregistrer_groupe(etat, std::move(copie));
            }
        } else {
            // The name is the one just given, else the former record's, else empty. The device
            // list starts empty, as the known devices belonged to the old household.
            const appareils_lies::Enregistre nouveau{*cle, true, !nom_donne.empty() ? nom_donne : ancien ? ancien->nom : "", {}};
            // When the rows are kept, or there is no database to empty, the record is simply
            // replaced.
            if (garder_donnees || !etat.services.foyer) {
                enregistrer_groupe(etat, nouveau);
            } else {
                // The rows go first, with the new record kept aside until they are gone: a stop in
                // between leaves the old household with its rows, or a switch the next start finishes.
                ecrire_groupe(etat, chemin_changement_foyer(etat), nouveau);
                try {
                    if (etat.services.etape) etat.services.etape("preparation");
                    // False here means that the data was locked since the first check or that the
                    // side file could not be read back, so the switch is refused.
                    if (!achever_changement_foyer(etat)) throw Erreur(chiffrement::message_verrouille);
                } catch (const Erreur&) {
                    std::error_code ec;
                    // The side file goes, so that a later start does not carry out a switch the
                    // user was told had failed. The service may have been stopped already and is
                    // started again from the held record. Exceptions other than Erreur skip this
                    // handler and leave the file in place.
                    fs::remove(chemin_changement_foyer(etat), ec);
                    lancer_synchro_foyer(etat);
                    throw;
                }
            }
        }
    }
    {
        // Reached only when all the steps have succeeded, so the charge and the name are consumed
        // together.
        const std::lock_guard verrou(etat.verrou_en_attente);
        etat.en_attente.reset();
        etat.nom_en_attente.clear();
    }
    lancer_synchro_foyer(etat);
    etat.synchro_demandee.store(true);
    // Sent without a row count, because a switch may have emptied the household and its views have
    // to be read again.
    emettre(etat, "foyer-maj");
    return vue_liaison(etat);
}

}  // namespace tarvik::app
