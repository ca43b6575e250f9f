// What a module hands the station loop: the input is a run of FromRadio
// messages, each behind one length byte, given to the loop over three turns
// with a station that has a message in flight. The loop must keep running
// (no write or save fails here), and the records it keeps stay sound.
#include "radio/poste/boucle.h"
#include "tests/fuzz/fuzz.h"

#include <deque>

namespace {

using namespace tarvik;
using namespace tarvik::radio;
using namespace tarvik::radio::poste;

// Splits the input into messages dealt in turn to three batches, then runs faire_tourner_poste
// over them on the calling thread. Transport gives up one batch per read, and the attendre_ordre
// callback drives the rest: each wait advances HorlogeReglee by the delay asked for, and the
// fourth ends the run. Once the loop returns, the messages and contacts left in the shared statut
// are checked.
class Lien final : public LienModule {
public:
    void ecrire_vers_radio(std::span<const std::uint8_t>) override {}
};

class Transport final : public TransportPoste {
public:
    bool a_un_module() const override { return true; }
    LienModule& lien() override { return lien_; }
    // Once the batches are used up, a read gives an empty list, so the loop may read more often
    // than there are batches.
    std::vector<Octets> lire_depuis_radio() override {
        if (tours.empty()) return {};
        auto t = std::move(tours.front());
        tours.pop_front();
        return t;
    }
    std::deque<std::vector<Octets>> tours;

private:
    Lien lien_;
};

class HorlogeReglee final : public tarvik::Horloge {
public:
    std::int64_t maintenant_ms() const override { return ms; }
    std::int64_t ms = 1'700'000'000'000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    Transport transport;
    transport.tours.resize(3);
    for (std::size_t i = 0, tour = 0; i < taille; ++tour) {
        // A length larger than what is left is cut to the rest. For 02 AA BB 05 CC, batch 0 gets
        // AA BB, then batch 1 gets CC because min(5, 1) is 1. A zero length gives an empty
        // message.
        const std::size_t n = std::min<std::size_t>(donnees[i], taille - i - 1);
        transport.tours[tour % 3].emplace_back(donnees + i + 1, donnees + i + 1 + n);
        i += n + 1;
    }
    std::mutex verrou;
    StatutPoste statut;
    statut.station_de_base = true;
    statut.messages.push_back({.id = 1, .vers = 0x11223344, .genre = "texte", .etat = "en-attente", .numero = 5});
    std::atomic<bool> economie{false};
    HorlogeReglee horloge;
    auto [emetteur, recepteur] = canal_ordres<OrdrePoste>();
    // Queued before the loop starts; it carries the same 1, 0x11223344 and 5 as the record put in
    // statut.messages above.
    emetteur.envoyer(EnvoyerSuivi{1, 0x11223344, TexteDirect{5, std::string(300, 'x')}});
    int tours = 0;
    ContextePoste contexte{.dossier_radio = fuzz::dossier_prive() / "radio",
                           .repondeur = [](std::uint32_t, std::uint16_t, const std::string&) {},
                           .verrou = verrou,
                           .statut = statut,
                           .economie = economie,
                           .horloge = horloge,
                           .attendre_ordre = [&](RecepteurPoste& r, std::uint64_t ms) -> std::optional<OrdrePoste> {
                               horloge.ms += static_cast<std::int64_t>(ms);
                               // Waits 1 to 3 poll the channel without blocking; wait 4 returns
                               // Arreter whatever is still queued.
                               if (++tours >= 4) return Arreter{};
                               return r.essayer();
                           }};
    try {
        faire_tourner_poste(contexte, transport, recepteur);
    } catch (const Erreur& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzz::defaut("la boucle s'arrête sur ce que dit le module");
    }
    std::uint64_t precedent = 0;
    for (const MessageRadio& m : statut.messages) {
        // Starting from 0 with a strict comparison, this rejects an id of 0 and a duplicate as
        // well as a step back.
        if (m.id <= precedent) fuzz::defaut("identifiants de messages dans le désordre");
        precedent = m.id;
        if (m.etat != "en-attente" && m.etat != "emis" && m.etat != "remis" && m.etat != "non-remis" &&
            m.etat != "non-emis" && m.etat != "lu" && m.etat != "recu")
            fuzz::defaut("état de message inconnu");
    }
    for (const auto& [noeud, contact] : statut.contacts)
        if (contact.noeud != noeud) fuzz::defaut("contact rangé sous un autre nœud");
    return 0;
}
