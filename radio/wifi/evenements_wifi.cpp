/*
 * Applies the events queued by the Wi-Fi link to the station state. appliquer_evenements_wifi
 * empties the queue first and then dispatches each event by its type: received messages, and
 * failed deliveries that the radio module can still carry, go into the result, while the others
 * edit messages, contacts, objects and the registry in place. Shared history passes through
 * fusionner_messages_wifi, which compares fingerprints with the messages already held and relies
 * on statut.messages being sorted by le_ms.
 */
#include "radio/wifi/evenements_wifi.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "moteur/commun/texte.h"
#include "radio/poste/messages_poste.h"
#include "radio/poste/tenue_poste.h"

namespace tarvik::radio::wifi {

namespace {

constexpr std::size_t indicatif_max = 40;

// Joins several lambdas into one callable with an overload per event type for std::visit. An event
// type that no lambda accepts stops the build instead of being dropped at run time.
template <class... F>
struct Selon : F... {
    using F::operator()...;
};
template <class... F>
Selon(F...) -> Selon<F...>;

// A name that is empty once trimmed leaves the current one in place, so a terminal announcing no
// name does not wipe a known one.
void nommer(Contact& c, std::string_view indicatif) {
    const std::string net = rogner_blancs(indicatif);
    if (!net.empty()) c.indicatif = tronquer_avec_points(net, indicatif_max);
}

// The binary search needs terminaux_presents to list nodes in ascending order. With the link
// closed that list is empty and the answer is false.
bool present(const LienWifi& lien, std::uint32_t noeud, std::uint64_t maintenant) {
    const auto p = terminaux_presents(lien, maintenant);
    return std::binary_search(p.begin(), p.end(), noeud);
}

// Fingerprints of held messages to everyone, with their times.
using Tenus = std::multimap<std::uint64_t, std::uint64_t>;

// A record to everyone as a message, fingerprinted with its sender (the
// own node for one written here); none for the others.
std::optional<std::uint64_t> empreinte_tenue(const MessageRadio& m, std::uint32_t noeud) {
    if (m.vers != noeud_tous) return std::nullopt;
    const auto air = poste::message_air_du_message(m);
    if (!air) return std::nullopt;
    // A record with node 0 that was not received was written here. With noeud 7, such a record in
    // state "emis" is fingerprinted as coming from 7, so it matches the copy another terminal
    // shares back.
    const std::uint32_t de = m.de == 0 && m.etat != "recu" ? noeud : m.de;
    // The time goes in as 0 to keep it out of the fingerprint; deja_tenu compares the times
    // separately, with a tolerance.
    return empreinte_message({de, 0, *air});
}

bool deja_tenu(const Tenus& tenus, std::uint64_t empreinte, std::uint64_t le_ms) {
    const auto [debut, fin] = tenus.equal_range(empreinte);
    return std::any_of(debut, fin, [&](const auto& e) {
        // The times are unsigned, so the smaller is taken from the larger: 1000 against 4000 gives
        // 3000 in either order, where a plain subtraction could wrap.
        const std::uint64_t ecart = e.second > le_ms ? e.second - le_ms : le_ms - e.second;
        return ecart < poste::duree_doublons_ms;
    });
}

}  // namespace

std::uint64_t lire_effacement(const std::filesystem::path& dossier_radio) {
    if (dossier_radio.empty()) return 0;
    std::ifstream f(dossier_radio / "effacement.json", std::ios::binary);
    if (!f) return 0;
    const std::string texte{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    int vus = 0;
    const auto compter = [&](int profondeur, nlohmann::json::parse_event_t evenement, nlohmann::json& valeur) {
        // The parsed object holds one value for a repeated key, so repeats can only be counted
        // during parsing. Depth 1 leaves out a le_ms nested in an inner object.
        if (profondeur == 1 && evenement == nlohmann::json::parse_event_t::key && valeur == "le_ms") ++vus;
        return true;
    };
    const nlohmann::json j = nlohmann::json::parse(texte, compter, false);
    if (j.is_discarded() || !j.is_object() || vus != 1) return 0;
    const auto it = j.find("le_ms");
    // A negative or fractional value is not an unsigned number and counts as no mark.
    if (it == j.end() || !it->is_number_unsigned()) return 0;
    return it->get<std::uint64_t>();
}

bool fusionner_messages_wifi(LienWifi& lien, StatutPoste& statut, const MessagesRecusWifi& recus, std::uint32_t noeud,
                             std::uint64_t effacement_ms, std::uint64_t maintenant) {
    Tenus tenus;
    for (const MessageRadio& m : statut.messages)
        if (const auto e = empreinte_tenue(m, noeud)) tenus.emplace(*e, m.le_ms);
    bool change = false;
    for (const MessageDate& e : recus.messages) {
        // Both limits matter at the edge: an entry dated exactly at the erase mark is refused,
        // while with maintenant at 1000000 one dated 1060000 still passes and 1060001 does not.
        if (e.origine == 0 || e.le_ms <= effacement_ms || e.le_ms > maintenant + avance_max_ms) continue;
        std::optional<poste::FormeMessage> forme = poste::classer_message_air(e.message);
        if (!forme || (forme->genre != "texte" && forme->genre != "statut" && forme->genre != "sos")) continue;
        MessageRadio m;
        m.le_ms = e.le_ms;
        m.de = e.origine;
        m.vers = noeud_tous;
        const bool propre = e.origine == noeud;
        m.etat = propre ? "emis" : "recu";
        m.lu = propre;
        m.genre = std::move(forme->genre);
        m.texte = std::move(forme->texte);
        m.position = forme->position;
        m.numero = forme->numero;
        // Fingerprinted as the record will be: a record keeps a position
        // only to 10⁻⁷ degree, so the raw entry could never match it again.
        const std::optional<std::uint64_t> empreinte = empreinte_tenue(m, noeud);
        if (!empreinte || deja_tenu(tenus, *empreinte, e.le_ms)) continue;
        // Added at once, so that a second copy later in the same batch is also recognised.
        tenus.emplace(*empreinte, e.le_ms);
        // Ids keep rising even if several entries merge in one millisecond or the clock steps
        // back: with dernier_id 5000 and maintenant 4000 the id is 5001.
        m.id = std::max(statut.dernier_id + 1, maintenant);
        statut.dernier_id = m.id;
        // Inserting after equal times keeps the list sorted and leaves entries with the same time
        // in arrival order.
        const auto place = std::upper_bound(statut.messages.begin(), statut.messages.end(), m.le_ms,
                                            [](std::uint64_t t, const MessageRadio& x) { return t < x.le_ms; });
        statut.messages.insert(place, std::move(m));
        change = true;

        if (propre) continue;
        // A receipt is scheduled only for a group text whose author is on the link now; older
        // history from absent nodes is merged without one.
        if (const auto* g = std::get_if<TexteGroupe>(&e.message); g && present(lien, e.origine, maintenant))
            marquer_message_vu(lien.accuses_a_envoyer, e.origine, g->numero, maintenant);
        poste::contact_du_noeud(statut, e.origine).pelmun = true;
    }
    return change;
}

void appliquer_evenements_wifi(LienWifi& lien, StatutPoste& statut, std::uint32_t noeud, std::uint64_t maintenant,
                               ResultatTourWifi& resultat) {
    if (!lien.ouvert) return;
    std::vector<EvenementWifi> evenements = std::exchange(lien.ouvert->evenements, {});
    std::optional<std::uint64_t> effacement;  // read once, when history arrives
    for (EvenementWifi& evenement : evenements) {
        std::visit(
            Selon{[&](MessageRecuWifi& m) { resultat.recus.push_back(std::move(m)); },
                [&](const RemisWifi& r) {
                    const auto s = lien.suivis.find(r.accuse);
                    // A receipt number no longer followed is ignored, so a message's state is
                    // settled once per followed sending.
                    if (s == lien.suivis.end()) return;
                    noter_etat_message(statut, s->second.id, "remis", std::nullopt);
                    lien.suivis.erase(s);
                    resultat.change = true;
                },
                [&](const NonRemisWifi& r) {
                    const auto s = lien.suivis.find(r.accuse);
                    if (s == lien.suivis.end()) return;
                    // Moved out before the erase, which destroys the map entry.
                    EnvoiSuivi envoi = std::move(s->second);
                    lien.suivis.erase(s);
                    // With a radio module the failure is not final: the message goes back to the
                    // caller and its state stays untouched here.
                    if (lien.avec_module) {
                        resultat.pour_radio.push_back(std::move(envoi));
                        return;
                    }
                    noter_etat_message(statut, envoi.id, "non-remis", terminal_muet);
                    resultat.change = true;
                },
                [&](const NouveauTerminalWifi& t) {
                    Contact& c = poste::contact_du_noeud(statut, t.noeud);
                    c.pelmun = true;
                    c.vu_le_ms = maintenant;
                    nommer(c, t.indicatif);
                    resultat.change = true;
                },
                [&](const ObjetsRecusWifi& o) {
                    // The registry entry is replaced only when recevoir takes the object, so a
                    // refused copy leaves the recorded time and sender alone.
                    for (const ObjetPartage& objet : o.objets)
                        if (statut.objets.recevoir(objet)) statut.registre[objet.id] = EntreeRegistre{maintenant, o.de, false};
                    resultat.change = true;
                },
                [&](const MessagesRecusWifi& m) {
                    if (!effacement) effacement = lire_effacement(lien.dossier_radio);
                    if (fusionner_messages_wifi(lien, statut, m, noeud, *effacement, maintenant)) resultat.change = true;
                },
                [&](const PositionsRecuesWifi& p) {
                    for (const reseau::Terminal& t : p.positions) {
                        if (t.noeud == noeud || t.le_ms > maintenant + avance_max_ms) continue;
                        Contact& c = poste::contact_du_noeud(statut, t.noeud);
                        c.pelmun = true;
                        // A name passed on by a third terminal replaces only one starting with
                        // "!"; a terminal's own announcement replaces the name in any case.
                        if (c.indicatif.starts_with("!")) nommer(c, t.indicatif);
                        // A position of the same age or older is dropped, so relayed copies
                        // arriving out of order cannot move a contact back.
                        if (c.position_le_ms && *c.position_le_ms >= t.le_ms) continue;
                        // The frame carries degrees as integers in steps of 1e-7: 488566000
                        // becomes 48.8566.
                        c.position = std::array<double, 2>{t.latitude / 1e7, t.longitude / 1e7};
                        c.position_le_ms = t.le_ms;
                        resultat.change = true;
                    }
                }},
            evenement);
    }
}

}  // namespace tarvik::radio::wifi
