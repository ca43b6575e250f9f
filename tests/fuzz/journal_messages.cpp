// A `messages.jsonl` as a restored backup or a kill mid-append may leave it:
// records, later records of the same id, erasing lines, torn lines. The
// reader keeps one record per id, and what it read, written out whole,
// reads back to the same records.
#include <unordered_set>

#include "radio/poste/chargement_poste.h"
#include "radio/poste/json_poste.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik::radio;
    const auto messages = lire_journal_messages(tarvik::fuzz::texte(donnees, taille));
    std::unordered_set<std::uint64_t> ids;
    std::string ecrit;
    for (const auto& m : messages) {
        if (!ids.insert(m.id).second) tarvik::fuzz::defaut("deux enregistrements du même id");
        ecrit += ecrire_message_radio(m);
        ecrit += '\n';
    }
    const auto relus = lire_journal_messages(ecrit);
    if (relus.size() != messages.size()) tarvik::fuzz::defaut("un enregistrement écrit est perdu");
    for (std::size_t i = 0; i < relus.size(); ++i)
        if (ecrire_message_radio(relus[i]) != ecrire_message_radio(messages[i]))
            tarvik::fuzz::defaut("un enregistrement relu s'écrit autrement");
    return 0;
}
