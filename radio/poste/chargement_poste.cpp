/*
 * Replays the radio folder's files into memory, parsing them record by record and catching parse
 * errors, so that a bad line costs only itself. Files that a save rewrites are read through lire,
 * which may rename an unreadable one; the group files go through lire_chiffre_si_ouvert, which
 * leaves them in place. In a full load the messages come first, since the last id and the text
 * counter are derived from them, and the identity comes before the objects because their store is
 * built on it. Nothing is kept here between calls, so a reload builds a fresh status and hands it
 * to remplacer_statut_fichiers.
 */
#include "radio/poste/chargement_poste.h"

#include <algorithm>
#include <iostream>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "radio/messages.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/json_poste.h"
#include "radio/poste/tenue_poste.h"

#include <unordered_map>
#include <unordered_set>

namespace tarvik::radio {

namespace {

using chiffrement::CleDossier;

// The error_code overload does not throw: a path that cannot be examined counts as absent.
bool existe(const fs::path& chemin) {
    std::error_code erreur;
    return fs::exists(chemin, erreur);
}

// Whether the file holds the encrypted format; nothing when it cannot be read.
std::optional<bool> chiffre(const fs::path& chemin) {
    try {
        const auto octets = lire_fichier_si_present(chemin, taille_illimitee);
        // A missing file gives nothing as well, so callers choose what "unknown" means; here they
        // use value_or(true) and treat it as encrypted.
        if (!octets) return std::nullopt;
        return est_contenu_chiffre(*octets);
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

// A file the next save would overwrite although it could not be read.
void mettre_de_cote(const fs::path& chemin, const Horloge& horloge) {
    // Encrypted files stay where they are unless the key to read them is
    // open: a locked or not yet registered folder reads them again later.
    if (!existe(chemin)) return;
    const auto etat = chiffrement::cle_du_chemin(chemin).etat;
    if (etat == CleDossier::Etat::Verrouillee) return;
    // In an unprotected folder only a file known to be plain goes on to the rename; an encrypted
    // one, or one whose bytes cannot be read, stays.
    if (etat == CleDossier::Etat::NonProtege && chiffre(chemin).value_or(true)) return;
    fs::path ecart = chemin;
    // The time keeps successive set-aside copies apart: contacts.json becomes, for example,
    // contacts.json.illisible-1700000000000.
    ecart += ".illisible-" + std::to_string(horloge.maintenant_ms());
    std::error_code erreur;
    fs::rename(chemin, ecart, erreur);
    std::cerr << "radio : " << chemin.filename().string() << " illisible, mis de côté sous "
              << ecart.filename().string() << "\n";
}

std::optional<std::string> lire(const fs::path& chemin, const Horloge& horloge) {
    auto texte = chiffrement::lire_texte_protege(chemin, taille_illimitee);
    // Nothing also comes back for a missing file, which mettre_de_cote ignores. Text that is
    // readable but does not parse is left to the caller to set aside.
    if (!texte) mettre_de_cote(chemin, horloge);
    return texte;
}

// Each line of `texte` (a carriage return before its line feed dropped).
template <class F>
void pour_chaque_ligne(std::string_view texte, F f) {
    // "a\r\nb" gives "a" then "b", and "a\n" gives only "a", because nothing remains after the
    // line feed. Empty text makes no call.
    while (!texte.empty()) {
        const auto fin = texte.find('\n');
        std::string_view ligne = texte.substr(0, fin);
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        f(ligne);
        // Must come before the remove_prefix: npos + 1 wraps to 0, and the same last line would be
        // handed over forever.
        if (fin == std::string_view::npos) break;
        texte.remove_prefix(fin + 1);
    }
}

std::uint16_t graine_compteur(const Horloge& horloge) {
    const auto ms = horloge.maintenant_ms();
    // Seconds modulo 60000 fit in 16 bits: 1700000123456 ms gives 1700000123 s and so 20123. A
    // negative time is caught first, as its negative remainder would wrap in the cast.
    return ms < 0 ? 0 : static_cast<std::uint16_t>((ms / 1000) % 60000);
}

// A plain copy of a file that the vault encrypts in place counts as absent
// once its folder is open: it may have been planted there.
std::optional<std::string> lire_chiffre_si_ouvert(const fs::path& chemin) {
    auto texte = chiffrement::lire_texte_protege(chemin, taille_illimitee);
    if (!texte || chiffrement::cle_du_chemin(chemin).etat != CleDossier::Etat::Ouverte) return texte;
    // The text returned by the read no longer tells whether it was encrypted, so the bytes on disk
    // are examined again.
    if (!chiffre(chemin).value_or(true)) {
        std::cerr << "radio : " << chemin.filename().string() << " en clair dans un dossier protégé, ignoré\n";
        return std::nullopt;
    }
    return texte;
}

}  // namespace

std::vector<MessageRadio> lire_journal_messages(std::string_view texte) {
    std::vector<MessageRadio> messages;
    // Index in `messages` of each id seen. It stays valid because nothing is removed before the
    // whole text is read.
    std::unordered_map<std::uint64_t, std::size_t> places;
    std::unordered_set<std::uint64_t> effaces;
    pour_chaque_ligne(texte, [&](std::string_view ligne) {
        if (const auto efface = lire_effacement_message(ligne)) {
            if (places.count(*efface)) effaces.insert(*efface);
            return;
        }
        try {
            MessageRadio m = lire_message_radio(ligne);
            // A record that follows its own erasure brings the id back, in its old place: 5, 6,
            // erase 5, 5 again reads as 5, 6.
            effaces.erase(m.id);
            // messages.size() is the index the record gets if it is pushed; for a known id
            // try_emplace leaves the stored index alone.
            if (const auto [place, nouveau] = places.try_emplace(m.id, messages.size()); !nouveau)
                messages[place->second] = std::move(m);
            else
                messages.push_back(std::move(m));
        } catch (const Erreur&) {
        }
    });
    // Removal waits until the end, since removing earlier would shift the indexes in `places`.
    std::erase_if(messages, [&](const MessageRadio& m) { return effaces.count(m.id) > 0; });
    return messages;
}

StatutPoste charger_statut_poste(const fs::path& dossier_radio, const Horloge& horloge) {
    StatutPoste s;
    if (const auto texte = lire(dossier_radio / "messages.jsonl", horloge)) {
        s.messages = lire_journal_messages(*texte);
    }
    if (const auto texte = lire(dossier_radio / "contacts.json", horloge)) {
        try {
            auto liste = lire_contacts(*texte);
            // Later duplicates win.
            for (auto& c : liste.valides) s.contacts[c.noeud] = std::move(c);
        } catch (const Erreur&) {
            // Readable but not valid as a whole: kept aside because the next save writes
            // contacts.json anew. The contacts stay empty.
            mettre_de_cote(dossier_radio / "contacts.json", horloge);
        }
    }
    s.noeud_identite = lire_identite_poste(dossier_radio);
    // Replaces the whole store, so it must precede the first recevoir.
    s.objets = MagasinObjets(s.noeud_identite);
    if (const auto texte = lire(dossier_radio / "objets.jsonl", horloge)) {
        pour_chaque_ligne(*texte, [&](std::string_view ligne) {
            try {
                const auto enregistre = lire_objet_enregistre(ligne);
                const auto octets = octets_hexadecimaux(enregistre.objet);
                if (!octets) return;
                const MessageAir message = decoder_message_radio(*octets);
                // A line may decode properly and still be another kind of message; only shared
                // objects are taken.
                const auto* objet = std::get_if<ObjetPartage>(&message);
                if (!objet) return;
                // The key is the id inside the decoded object, so for repeated ids the last line's
                // entry stays.
                s.registre[objet->id] = {enregistre.le_ms, enregistre.de, enregistre.a_diffuser};
                s.objets.recevoir(*objet);
            } catch (const Erreur&) {
            }
        });
    }
    // The maximum rather than the last record's id, since the list follows first appearance, not
    // id order.
    for (const auto& m : s.messages) s.dernier_id = std::max(s.dernier_id, m.id);
    s.compteur_question = graine_compteur(horloge);
    s.compteur_texte = graine_compteur(horloge);
    // Numbers already used by this station's own texts are not given again.
    std::optional<std::uint16_t> plus_haut;
    // Received messages are left out, as their numbers are not this station's. With own texts 41
    // and 57 and a received 900, the counter becomes 57; with no own number the clock seed stays.
    for (const auto& m : s.messages)
        if (m.etat != "recu" && m.numero && (!plus_haut || *m.numero > *plus_haut)) plus_haut = m.numero;
    if (plus_haut) s.compteur_texte = *plus_haut;
    for (auto& m : s.messages)
        if (m.etat == "en-attente") m.etat = "non-emis";
    // Comes last, so that the id and the counter above are taken from the complete list, whatever
    // this call leaves of it.
    poste::borner_statut_poste(s);
    return s;
}

void remplacer_statut_fichiers(StatutPoste& existant, StatutPoste&& frais) {
    existant.messages = std::move(frais.messages);
    existant.contacts = std::move(frais.contacts);
    // The store comes with the identity it was loaded under: after an
    // erasure, a new one.
    existant.objets = std::move(frais.objets);
    existant.registre = std::move(frais.registre);
    existant.noeud_identite = frais.noeud_identite;
    // If memory has given id 12 and the files reach only 9, 12 stays, so ids 10 to 12 are not
    // given a second time.
    existant.dernier_id = std::max(existant.dernier_id, frais.dernier_id);
}

bool poste_maintenu(const fs::path& dossier_radio) { return existe(dossier_radio / "poste-maintenu"); }

std::vector<Transfert> charger_transferts(const fs::path& dossier_partage) {
    const auto chemin = dossier_partage / "transferts.json";
    const auto texte = lire(chemin, horloge_systeme());
    if (!texte) return {};
    std::vector<Transfert> liste;
    try {
        liste = lire_transferts(*texte).valides;
    } catch (const Erreur&) {
        mettre_de_cote(chemin, horloge_systeme());
        return {};
    }
    for (auto& t : liste) {
        // The state is saved as it was, but no transfer is running just after a load; `fait` keeps
        // the progress recorded.
        if (t.etat == "en-cours") t.etat = "en-attente";
        t.debit = 0;
    }
    return liste;
}

std::optional<GroupeAppareils> lire_groupe_appareils(const fs::path& chemin) {
    const auto texte = lire_chiffre_si_ouvert(chemin);
    if (!texte) return std::nullopt;
    try {
        return lire_groupe_appareils_texte(*texte);
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

std::optional<meshtastic::CanalPrive> charger_lien_canal(const fs::path& chemin) {
    const auto texte = lire_chiffre_si_ouvert(chemin);
    if (!texte) return std::nullopt;
    try {
        // Two parses in a row, the record and then the link it holds; an Erreur from either ends
        // as no channel.
        return meshtastic::lire_lien_canal(lire_lien_groupe(*texte));
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

}  // namespace tarvik::radio
