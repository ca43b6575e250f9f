/*
 * Keeps a station's records within fixed bounds and decides which radio or Wi-Fi traffic counts as
 * new. Contacts and messages enter through contact_du_noeud and consigner_message_poste, which
 * drop old entries as they add, while borner_statut_poste applies the same bounds to a whole
 * status at once. Repeats are recognised from a table of fingerprints and from the logged
 * messages, so message_deja_recu has to be asked before a text is logged, or the text could match
 * its own record. The functions that build outgoing messages return them and leave the sending to
 * the caller.
 */
#include "radio/poste/tenue_poste.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "radio/poste/messages_poste.h"
#include "radio/primitives.h"

namespace tarvik::radio::poste {

namespace {

// A time that is absent counts as 0 and so cannot win: seen at 100, no position, battery at 250
// gives 250.
std::uint64_t entendu_le_ms(const Contact& c) {
    return std::max({c.vu_le_ms, c.position_le_ms.value_or(0), c.batterie_le_ms.value_or(0)});
}

bool contact_garde(const StatutPoste& statut, std::uint32_t noeud) {
    if (noeud == statut.noeud_identite || noeud == statut.noeud) return true;
    return std::any_of(statut.wifi.terminaux.begin(), statut.wifi.terminaux.end(),
                       [&](const TerminalWifi& t) { return t.noeud == noeud; });
}

// Drops the contacts heard longest ago until `place` more fit, or only
// kept ones are left. A twentieth of the bound goes at once, so that a
// flood of new nodes costs one pass per batch, not one per node.
void faire_place_contacts(StatutPoste& statut, std::size_t place) {
    // With `place` 0 this only trims an oversized list; with 1 it also frees the slot for a
    // contact about to be added.
    if (statut.contacts.size() + place <= contacts_max) return;
    // The time comes first in the pair, so comparing pairs orders them by age, and equal times
    // fall back on the smaller node number.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> candidats;
    candidats.reserve(statut.contacts.size());
    for (const auto& [noeud, contact] : statut.contacts)
        if (!contact_garde(statut, noeud)) candidats.emplace_back(entendu_le_ms(contact), noeud);
    // The early return above keeps this subtraction from wrapping. With 500 contacts and `place` 1
    // the surplus is 1, but 25 go, leaving 475; with 510 contacts and `place` 0 exactly 10 go.
    // When too few contacts may be dropped, the list stays above its bound.
    const std::size_t surplus = statut.contacts.size() + place - contacts_max;
    const std::size_t a_retirer =
        std::min(candidats.size(), place ? std::max(surplus, contacts_max / 20) : surplus);
    // Only a partition is needed: the oldest `a_retirer` end up in front in no particular order,
    // which is cheaper than a full sort.
    std::nth_element(candidats.begin(), candidats.begin() + static_cast<std::ptrdiff_t>(a_retirer), candidats.end());
    for (std::size_t i = 0; i < a_retirer; ++i) statut.contacts.erase(candidats[i].second);
}

// The other side of a message: the whole group, or the one station.
std::uint32_t conversation(const MessageRadio& m) {
    // The group test comes first, so a group text received from one station is filed under the
    // group and not under its sender.
    if (m.vers == noeud_tous) return noeud_tous;
    return m.etat == "recu" ? m.de : m.vers;
}

}  // namespace

void borner_statut_poste(StatutPoste& statut) {
    faire_place_contacts(statut, 0);
    std::map<std::uint32_t, std::size_t> par_conversation;
    for (const auto& m : statut.messages) ++par_conversation[conversation(m)];
    // Walking from the oldest, each conversation loses its surplus first.
    std::erase_if(statut.messages, [&](const MessageRadio& m) {
        // `reste` is a reference, so each removal lowers the count that later records see. With
        // 2,003 messages in one conversation the first three go, then the count reads 2,000 and
        // the others stay. This relies on the list running from oldest to newest.
        auto& reste = par_conversation[conversation(m)];
        if (reste <= messages_par_conversation_max) return false;
        --reste;
        return true;
    });
    // Many conversations within their own bound can still exceed the total: six of 2,000 make
    // 12,000, and the first 2,000 of the list go.
    if (statut.messages.size() > messages_max)
        statut.messages.erase(statut.messages.begin(),
                              statut.messages.end() - static_cast<std::ptrdiff_t>(messages_max));
}

Contact& contact_du_noeud(StatutPoste& statut, std::uint32_t noeud) {
    // Room is made before the insertion, so the new contact cannot be among those dropped and the
    // reference answered below is valid. A later call for another new node may erase this contact,
    // so callers should not hold the reference across one.
    if (!statut.contacts.count(noeud)) faire_place_contacts(statut, 1);
    auto [it, nouveau] = statut.contacts.try_emplace(noeud);
    if (nouveau) {
        it->second.noeud = noeud;
        // "!", eight digits and the final zero take 10 bytes. Node 0x1a2b gives "!00001a2b".
        char nom[12];
        std::snprintf(nom, sizeof nom, "!%08x", noeud);
        it->second.indicatif = nom;
    }
    return it->second;
}

std::string libelle_statut(std::uint8_t code) {
    static constexpr std::array<const char*, 10> libelles{
        "Tout va bien",         "En route",        "Arrivé au point prévu", "Besoin d'eau",      "Besoin de nourriture",
        "Besoin de soins",      "Blessé",          "Danger, ne pas approcher", "Retour à la base", "Restez sur place"};
    // Code 0 is refused before the subtraction, which would otherwise index before the table. Code
    // 1 reads entry 0, and code 11 falls through to the text with its number.
    if (code >= 1 && code <= libelles.size()) return libelles[code - 1];
    return "statut inconnu : " + std::to_string(code);
}

std::optional<MessageRadio> consigner_message_poste(StatutPoste& statut, std::uint32_t de, std::uint32_t vers,
                                                     const MessageAir& message, const std::string& etat,
                                                     std::optional<float> snr, std::uint64_t maintenant_ms) {
    std::optional<FormeMessage> forme = classer_message_air(message);
    // Leaving here, before an id is taken, means a kind that is not logged changes nothing in the
    // status.
    if (!forme) return std::nullopt;
    MessageRadio m;
    // Ids keep rising even when two messages share a millisecond or the clock goes back: after id
    // 1000, a message at 1000 gets 1001 and one at 900 gets 1002.
    m.id = std::max(statut.dernier_id + 1, maintenant_ms);
    statut.dernier_id = m.id;
    m.le_ms = maintenant_ms;
    m.de = de;
    m.vers = vers;
    m.genre = std::move(forme->genre);
    m.texte = std::move(forme->texte);
    m.position = forme->position;
    m.etat = etat;
    m.question = forme->question;
    m.reponse = std::move(forme->reponse);
    m.snr = snr;
    m.numero = forme->numero;
    // Only received messages start unread.
    m.lu = etat != "recu";
    statut.messages.push_back(m);
    // Only the new record's conversation can have grown past its bound.
    const std::uint32_t sienne = conversation(m);
    const auto dans_la_sienne = [&](const MessageRadio& r) { return conversation(r) == sienne; };
    // One removal is enough as long as the list was within bounds before the call;
    // borner_statut_poste is what brings a longer one back. The search starts at the front, so the
    // oldest record of the conversation goes.
    if (static_cast<std::size_t>(std::count_if(statut.messages.begin(), statut.messages.end(), dans_la_sienne)) >
        messages_par_conversation_max)
        statut.messages.erase(std::find_if(statut.messages.begin(), statut.messages.end(), dans_la_sienne));
    if (statut.messages.size() > messages_max)
        statut.messages.erase(statut.messages.begin(),
                              statut.messages.end() - static_cast<std::ptrdiff_t>(messages_max));
    return m;
}

bool noter_accuse_reception(std::vector<MessageRadio>& messages, std::uint32_t de, std::optional<std::uint32_t> noeud,
                            const AccuseReception& accuse) {
    if (!noeud) return false;
    bool change = false;
    for (const EntreeAccuse& entree : accuse.entrees) {
        // One receipt can cover several senders; the entries about other stations are passed over.
        if (entree.noeud != *noeud) continue;
        for (const std::uint16_t numero : entree.numeros) {
            // The search runs from the newest record because 16-bit numbers come round again, and
            // an older message may carry the same one.
            const auto it = std::find_if(messages.rbegin(), messages.rend(), [&](const MessageRadio& m) {
                return m.etat != "recu" && m.vers == noeud_tous && m.numero == numero;
            });
            if (it == messages.rend()) continue;
            // A receipt heard twice adds nothing and does not count as a change.
            if (std::find(it->recu_par.begin(), it->recu_par.end(), de) != it->recu_par.end()) continue;
            it->recu_par.push_back(de);
            change = true;
        }
    }
    return change;
}

std::vector<ObjetPartage> elements_locaux_recents(const StatutPoste& statut) {
    std::vector<ObjetPartage> objets;
    for (const auto& [id, entree] : statut.registre)
        if (entree.de == 0)
            if (const ObjetPartage* o = statut.objets.trouver(id)) objets.push_back(*o);
    // The operands are compared with "greater than" to put the highest revision first, then the
    // highest author; the sort comes before the cut so that the oldest objects are the ones lost.
    std::stable_sort(objets.begin(), objets.end(), [](const ObjetPartage& a, const ObjetPartage& b) {
        return std::pair(a.revision, a.auteur) > std::pair(b.revision, b.auteur);
    });
    if (objets.size() > elements_recents_max) objets.resize(elements_recents_max);
    return objets;
}

std::vector<MessageAir> objets_propres_poste(const StatutPoste& statut) {
    std::vector<MessageAir> objets;
    for (ObjetPartage& o : elements_locaux_recents(statut)) objets.emplace_back(std::move(o));
    return objets;
}

// The objects are copied and `a_diffuser` is left set, so a second call gives the same ones until
// the flag is cleared elsewhere.
std::vector<MessageAir> objets_a_diffuser(const StatutPoste& statut) {
    std::vector<MessageAir> objets;
    for (const auto& [id, entree] : statut.registre)
        if (entree.a_diffuser)
            if (const ObjetPartage* o = statut.objets.trouver(id)) objets.emplace_back(*o);
    return objets;
}

std::uint64_t empreinte_doublon(std::uint32_t de, const MessageAir& message) {
    const Octets encodage = encoder_message_radio(message);
    Octets octets;
    octets.reserve(12 + encodage.size());
    // Writing the bytes one by one makes the fingerprint independent of the machine's byte order:
    // sender 0x01020304 goes in as 04 03 02 01.
    for (int i = 0; i < 4; ++i) octets.push_back(static_cast<std::uint8_t>(de >> (8 * i)));
    const std::uint64_t taille = encodage.size();
    for (int i = 0; i < 8; ++i) octets.push_back(static_cast<std::uint8_t>(taille >> (8 * i)));
    octets.insert(octets.end(), encodage.begin(), encodage.end());
    return siphash13_cle_nulle(octets);
}

bool message_deja_recu(TableDoublons& table, const std::vector<MessageRadio>& messages, std::uint32_t de,
                       const MessageAir& message, bool par_wifi, std::uint64_t maintenant_ms) {
    // A clock that went back counts as no time elapsed.
    std::erase_if(table.vus, [&](const auto& e) {
        // The first test guards the unsigned subtraction: an entry noted at 1000 seen from 900
        // would otherwise wrap to a huge age and be dropped. An entry exactly 600,000 ms old is
        // removed.
        return maintenant_ms > e.second.le_ms && maintenant_ms - e.second.le_ms >= duree_doublons_ms;
    });
    const std::uint64_t cle = empreinte_doublon(de, message);
    const auto it = table.vus.find(cle);
    // A repeat over the other medium leaves the entry as it was, so the window is not prolonged.
    // The same medium passes this test and refreshes the time below.
    if (it != table.vus.end() && it->second.par_wifi != par_wifi) return true;
    table.vus[cle] = {par_wifi, maintenant_ms};

    const auto* groupe = std::get_if<TexteGroupe>(&message);
    if (!groupe) return false;
    const std::uint64_t empreinte = empreinte_message({de, 0, message});
    return std::any_of(messages.begin(), messages.end(), [&](const MessageRadio& m) {
        // These tests limit the fingerprints to numbered group texts from this sender, and ensure
        // that `m.numero` holds a value before it is read.
        if (m.etat != "recu" || m.de != de || m.vers != noeud_tous || m.genre != "texte" || !m.numero) return false;
        return empreinte_message({de, 0, TexteGroupe{*m.numero, m.texte}}) == empreinte;
    });
}

std::vector<MessageAir> accuses_groupe_dus(AccusesEnAttente& accuses, std::uint64_t maintenant_ms) {
    std::vector<MessageAir> dus;
    if (!accuses.echeance_ms) return dus;
    if (maintenant_ms < *accuses.echeance_ms) {
        if (accuses.numeros.empty()) accuses.echeance_ms.reset();
        return dus;
    }
    // The decoder takes at most 32 numbers in all and 8 senders per receipt.
    AccuseReception courant;
    std::size_t total = 0;
    // Resetting `courant` and `total` together starts the next receipt from zero; the empty test
    // lets the last call below run even when nothing is pending.
    const auto clore = [&] {
        if (courant.entrees.empty()) return;
        dus.emplace_back(std::move(courant));
        courant = {};
        total = 0;
    };
    for (const auto& [emetteur, numeros] : accuses.numeros) {
        for (std::size_t debut = 0; debut < numeros.size();) {
            // Closing a full receipt first leaves room for at least one number, so each turn
            // advances. With 40 numbers from one sender and 5 from the next, the first receipt
            // holds 32, and the second holds the other 8 and then the 5.
            if (courant.entrees.size() == emetteurs_max_accuse || total == numeros_max_accuse) clore();
            const std::size_t fin = std::min(numeros.size(), debut + (numeros_max_accuse - total));
            courant.entrees.push_back({emetteur, {numeros.begin() + static_cast<std::ptrdiff_t>(debut),
                                                  numeros.begin() + static_cast<std::ptrdiff_t>(fin)}});
            total += fin - debut;
            debut = fin;
        }
    }
    clore();
    // The batch is emptied only once every receipt is built, so an exception on the way leaves the
    // numbers in place.
    accuses.numeros.clear();
    accuses.echeance_ms.reset();
    return dus;
}

}  // namespace tarvik::radio::poste
