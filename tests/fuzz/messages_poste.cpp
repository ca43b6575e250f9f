// A radio payload from another station as the station records it: decoded,
// shown as its form, logged, and turned back into the message the record
// stands for. Either a refusal in one line, or a record whose message,
// logged again, gives the same record, and whose line reads back the same.
#include "radio/poste/json_poste.h"
#include "radio/poste/messages_poste.h"
#include "radio/poste/tenue_poste.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace rp = radio::poste;
    radio::MessageAir message;
    try {
        message = radio::decoder_message_radio(fuzz::octets(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    radio::StatutPoste statut;
    const auto forme = rp::classer_message_air(message);
    const auto record = rp::consigner_message_poste(statut, 7, 0xFFFFFFFF, message, "recu", 1.5f, 1000);
    if (forme.has_value() != record.has_value()) fuzz::defaut("un message classé n'est pas consigné, ou l'inverse");
    if (!record) return 0;
    if (record->genre != forme->genre || record->texte != forme->texte) fuzz::defaut("le relevé diffère de sa forme");

    const std::string ligne = radio::ecrire_message_radio(*record);
    try {
        if (radio::ecrire_message_radio(radio::lire_message_radio(ligne)) != ligne)
            fuzz::defaut("un relevé écrit se relit autrement");
    } catch (const Erreur&) {
        fuzz::defaut("un relevé écrit est refusé");
    }

    const auto de_nouveau = rp::message_air_du_message(*record);
    if (!de_nouveau) {
        // Only questions, answers and SOS-less records stay records.
        if (record->genre != "question" && record->genre != "reponse")
            fuzz::defaut("un statut, un SOS ou un texte consigné ne redevient pas un message");
        return 0;
    }
    const auto copie = rp::consigner_message_poste(statut, 7, 0xFFFFFFFF, *de_nouveau, "recu", 1.5f, 1000);
    if (!copie || copie->genre != record->genre || copie->texte != record->texte || copie->position != record->position ||
        (record->numero && copie->numero != record->numero))
        fuzz::defaut("un message refait d'un relevé donne un autre relevé");
    return 0;
}
