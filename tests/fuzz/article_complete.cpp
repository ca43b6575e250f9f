// Fuzz target of the writing aids' readers of a model's answer: the bytes
// are the streamed text, cleaned as every aid cleans it, then read as the
// dictated item's record; a refusal must be a sentence the interface can
// show, and what is filled must keep to the checks.
//
// Seeds in corpus/article_complete: answers as the item completion tests give them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz.h"
#include "moteur/redaction/article_complete.h"
#include "moteur/redaction/redaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvik;
    const std::string propre = redaction::nettoyer_texte_redige(fuzz::texte(data, size));
    try {
        saisie_vocale::ArticleDicte article;
        article.unite = "pack";
        const auto c = redaction::completer_article(article, propre, "deux bouteilles de 75 cl, mars 2027");
        if (c.article.nom && nombre_caracteres(*c.article.nom) > 60) fuzz::defaut("nom trop long");
        if (c.article.quantite && (!std::isfinite(*c.article.quantite) || *c.article.quantite <= 0))
            fuzz::defaut("quantité acceptée hors bornes");
        if (c.article.peremption && !c.article.peremption->starts_with("2027-")) fuzz::defaut("année non dite");
        (void)redaction::article_complete_en_json(c).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
