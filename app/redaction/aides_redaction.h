// The writing aids over the local model, each from its prepared input to its
// result record: the reaction steps, the situation and listening reports,
// the shorter radio message, the completed dictated item and the tidied
// logbook note. Each takes the streamed generation to run (the assistant's
// writing model in the commands, a test server in the tests) and refuses
// a bad input before any generation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/foyer/reglages.h"
#include "moteur/preparation/reactions.h"
#include "moteur/redaction/article_complete.h"
#include "moteur/redaction/redaction.h"

namespace tarvik::app::redaction {

using namespace tarvik::redaction;
using foyer::Territoire;

inline bool en_anglais(Territoire territoire) { return territoire != Territoire::france; }

TexteRedige rediger_reactions(const Generation& generation, Territoire territoire,
                              const preparation::FicheReaction& fiche, const Apercu& apercu);

// Both fail on an empty block before any generation.
TexteRedige point_de_situation(const Generation& generation, Territoire territoire,
                               const std::vector<LigneDatee>& lignes, const Apercu& apercu);
TexteRedige resumer_ecoute(const Generation& generation, Territoire territoire, const std::vector<LigneDatee>& lignes,
                           const Apercu& apercu);

struct MessageRaccourci {
    std::string texte;
    std::vector<std::string> nombres_ajoutes;
    std::vector<std::string> nombres_perdus;
    std::size_t octets_avant = 0, octets_apres = 0;
    std::size_t trames_avant = 0, trames_apres = 0;
};
nlohmann::ordered_json message_raccourci_en_json(const MessageRaccourci& message);

// 1 to 1200 characters once trimmed; `prereglage` is the radio preset the cost is measured with.
MessageRaccourci raccourcir_message(const Generation& generation, Territoire territoire, std::string_view prereglage,
                                    std::string_view texte, bool prive, const Apercu& apercu);

// 1 to 600 characters once trimmed; no preview.
ArticleComplete completer_article_dicte(const Generation& generation, Territoire territoire, std::string_view texte,
                                        const saisie_vocale::ArticleDicte& article, std::string_view aujourdhui);

struct CompteRendu {
    std::string texte;
    std::vector<std::string> nombres_ajoutes;
};
nlohmann::ordered_json compte_rendu_en_json(const CompteRendu& compte_rendu);

// 1 to 4000 characters once trimmed.
CompteRendu rediger_compte_rendu(const Generation& generation, Territoire territoire, std::string_view note,
                                 const Apercu& apercu);

}  // namespace tarvik::app::redaction
