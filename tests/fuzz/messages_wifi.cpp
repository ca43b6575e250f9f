// What the Wi-Fi link's frame handlers queue from a group member's bytes:
// decoded Messages, Objets and Terminaux frames (history, shared objects,
// positions), plus acknowledgements, failures and new terminals, applied
// to one station state, with the radio folder's effacement.json drawn too.
// The queue must end empty, the message list stay in ascending time, no
// merged entry may predate the erase mark or lie over a minute ahead, and
// the same history applied twice must add nothing.
//
// Input: a 2-byte length and that many bytes of effacement.json, then
// records of one operation byte o, a sender byte and operands:
//   o % 4 == 0..2  a frame: 2-byte length, bytes for decoder_trame_wifi
//   o % 4 == 3     an event without a frame: acknowledgement, failure or
//                  new terminal (by o / 4 % 3), one operand byte
#include "radio/wifi/evenements_wifi.h"
#include "tests/fuzz/fuzz.h"

#include <algorithm>

namespace {

using namespace tarvik;
using namespace tarvik::radio;

struct Lecture {
    std::span<const std::uint8_t> reste;
    std::uint8_t octet() {
        if (reste.empty()) return 0;
        const std::uint8_t o = reste[0];
        reste = reste.subspan(1);
        return o;
    }
    std::span<const std::uint8_t> bloc() {
        std::size_t n = octet();
        n |= static_cast<std::size_t>(octet()) << 8;
        n = std::min(n, reste.size());
        const auto b = reste.first(n);
        reste = reste.subspan(n);
        return b;
    }
};

constexpr std::uint64_t maintenant = 1'700'000'000'000;
constexpr std::uint32_t propre = 0x1234;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    Lecture l{fuzz::octets(donnees, taille)};
    const std::filesystem::path dossier = fuzz::dossier_prive() / "radio";
    std::error_code ec;
    std::filesystem::create_directories(dossier, ec);
    const auto effacement = l.bloc();
    fuzz::ecrire("radio/effacement.json", effacement);
    const std::uint64_t marque = wifi::lire_effacement(dossier);

    wifi::LienWifi lien;
    lien.dossier_radio = dossier;
    lien.ouvert.emplace();
    lien.ouvert->noeud = propre;
    lien.ouvert->terminaux[0x10].vu_ms = maintenant;
    StatutPoste statut;
    statut.messages.push_back({.id = 1, .le_ms = 1000, .vers = noeud_tous, .genre = "texte", .texte = "tenu",
                               .etat = "emis", .numero = 1});
    lien.suivis[1] = wifi::EnvoiSuivi{1, 0x10, Texte{"x"}};
    while (!l.reste.empty()) {
        const std::uint8_t o = l.octet();
        const std::uint32_t de = l.octet();
        std::vector<wifi::EvenementWifi> evenements;
        if (o % 4 == 3) {
            const std::uint8_t x = l.octet();
            if (o / 4 % 3 == 0) evenements.push_back(wifi::RemisWifi{x});
            else if (o / 4 % 3 == 1) evenements.push_back(wifi::NonRemisWifi{x});
            else evenements.push_back(wifi::NouveauTerminalWifi{de, std::string(x % 60, ' ') + "T"});
        } else {
            reseau::TrameWifi trame;
            try {
                trame = reseau::decoder_trame_wifi(l.bloc());
            } catch (const Erreur&) {
                continue;
            }
            if (auto* m = std::get_if<reseau::Messages>(&trame))
                evenements.push_back(wifi::MessagesRecusWifi{de, std::move(m->messages)});
            else if (auto* ob = std::get_if<reseau::Objets>(&trame))
                evenements.push_back(wifi::ObjetsRecusWifi{de, std::move(ob->objets)});
            else if (auto* p = std::get_if<reseau::Terminaux>(&trame))
                evenements.push_back(wifi::PositionsRecuesWifi{de, std::move(p->terminaux)});
            else
                continue;
        }
        const std::size_t avant = statut.messages.size();
        lien.avec_module = o & 0x80;
        const auto rejouer = evenements;
        wifi::ResultatTourWifi r;
        lien.ouvert->evenements = std::move(evenements);
        wifi::appliquer_evenements_wifi(lien, statut, propre, maintenant, r);
        if (!lien.ouvert->evenements.empty()) fuzz::defaut("file d'événements non vidée");
        if (!std::is_sorted(statut.messages.begin(), statut.messages.end(),
                            [](const MessageRadio& a, const MessageRadio& b) { return a.le_ms < b.le_ms; }))
            fuzz::defaut("messages hors de l'ordre des dates");
        if (statut.messages.size() != avant) {
            for (const MessageRadio& m : statut.messages) {
                if (m.id == 1) continue;
                if (m.le_ms <= marque || m.le_ms > maintenant + wifi::avance_max_ms || m.de == 0)
                    fuzz::defaut("entrée d'historique fusionnée hors des règles");
            }
            if (std::holds_alternative<wifi::MessagesRecusWifi>(rejouer[0])) {
                const std::size_t apres = statut.messages.size();
                wifi::ResultatTourWifi encore;
                lien.ouvert->evenements = rejouer;
                wifi::appliquer_evenements_wifi(lien, statut, propre, maintenant, encore);
                if (statut.messages.size() != apres) fuzz::defaut("le même historique fusionné deux fois");
            }
        }
    }
    return 0;
}
