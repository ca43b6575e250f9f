// Fuzz target of the range messages another household device sends while
// the two compare their logs: any bytes go to Rapprochement::repondre over a
// fixed log of 40 entries (hexadecimal uids, and natural ones sharing one
// stamp as a backfill writes them). The answer is a refusal in one
// sentence, or a message the same side reads back whole, and the uids to
// send are entries of that log, each once.
//
// Seeds in corpus/plages_synchro: the closing byte, an empty list, a wrong
// fingerprint of the whole log, a list of two entries, two ranges split at
// a bound, an answer to a list of 40.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "moteur/commun/erreur.h"
#include "moteur/synchro_foyer/plages.h"
#include "tests/fuzz/fuzz.h"

namespace {

namespace sf = tarvik::synchro_foyer;

const sf::IndexJournal& index_fixe() {
    static const sf::IndexJournal index = [] {
        std::vector<sf::IndexJournal::Entree> entrees;
        for (int i = 0; i < 40; ++i) {
            std::string uid = i < 30 ? std::string(30, '0') + "0123456789abcdef"[i % 16] + "0123456789abcdef"[i / 16]
                                     : "'reglages'\x1f" "cle" + std::to_string(i);
            const std::int64_t lamport = i < 30 ? i + 1 : 35;
            entrees.push_back({{lamport, 9, std::move(uid)}, i < 30 ? 5 : 9, i % 7 != 0});
        }
        return sf::IndexJournal::depuis(std::move(entrees));
    }();
    return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sf::Rapprochement r(index_fixe());
    std::optional<std::vector<std::uint8_t>> reponse;
    try {
        reponse = r.repondre(tarvik::fuzz::octets(data, size));
    } catch (const tarvik::Erreur& e) {
        tarvik::fuzz::verifier_refus(e);
        return 0;
    }
    if (!reponse) {
        if (!sf::plages_closes(tarvik::fuzz::octets(data, size))) tarvik::fuzz::defaut("no answer to a message that does not close");
        return 0;
    }
    // The answer is well formed: the same log reads it, though its answers
    // to lists may not fit a log that sent none.
    try {
        sf::Rapprochement meme(index_fixe());
        meme.repondre(*reponse);
    } catch (const tarvik::Erreur& e) {
        if (std::string(e.what()) != "réponse de synchronisation sans rapport avec la liste envoyée")
            tarvik::fuzz::defaut((std::string("an answer its own side cannot read: ") + e.what()).c_str());
    }
    std::set<std::string> vus;
    for (const auto& uid : r.lignes_a_envoyer()) {
        if (!vus.insert(uid).second) tarvik::fuzz::defaut("uid chosen twice");
        bool connu = false;
        for (std::size_t i = 0; i < index_fixe().taille(); ++i) connu = connu || index_fixe()[i].cle.uid == uid;
        if (!connu) tarvik::fuzz::defaut("uid chosen outside the log");
    }
    return 0;
}
