// Fuzz target of what the assistant does with a generated answer and its
// question: the input's first line is the question, the second the answer
// (the model's output, outside text), the rest excerpts separated by form
// feeds. The refusal stage, the answer checks, the prompt's user message,
// the UK medicine names and the law references run in the three
// territories; the record must write as JSON when its texts are valid
// UTF-8, the checks' lists must keep their order and the prompt must carry
// the question and every excerpt.
//
// Seeds in corpus/reponse_assistant: questions and answers of the checks'
// own cases, in French and English.
#include <algorithm>
#include <cstdlib>

#include "fuzz.h"
#include "moteur/assistant/preparation_question.h"
#include "moteur/assistant/production_reponse.h"
#include "moteur/assistant/references_juridiques.h"
#include "moteur/assistant/refus.h"
#include "moteur/assistant/reponse.h"
#include "moteur/assistant/verifications_reponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const auto [question, reste] = fuzz::couper(fuzz::texte(data, size), '\n');
    auto [reponse, extraits] = fuzz::couper(reste, '\n');
    std::vector<bibliotheque::Passage> passages;
    while (!extraits.empty() && passages.size() < 8) {
        const auto [texte, suite] = fuzz::couper(extraits, '\f');
        bibliotheque::Passage p;
        p.document_id = passages.size() == 2 ? "foyer" : "d" + std::to_string(passages.size());
        if (passages.size() % 2) p.annee = 2019, p.page = static_cast<std::int64_t>(passages.size());
        p.texte = std::string(texte);
        passages.push_back(std::move(p));
        extraits = suite;
    }
    const bool utf8 = est_utf8_valide(question) && est_utf8_valide(reponse);
    for (const auto t : {foyer::Territoire::france, foyer::Territoire::etats_unis, foyer::Territoire::royaume_uni}) {
        const auto refus = assistant::refus_question(question, t);
        const auto v = assistant::verifier_reponse(t, reponse, question, passages);
        if (!std::is_sorted(v.numeros_cites.begin(), v.numeros_cites.end()) ||
            std::adjacent_find(v.numeros_cites.begin(), v.numeros_cites.end()) != v.numeros_cites.end())
            std::abort();
        for (const auto n : v.numeros_cites)
            if (n < 1 || n > passages.size()) std::abort();
        if (!std::is_sorted(v.nombres_non_sources.begin(), v.nombres_non_sources.end())) std::abort();
        const auto lois = assistant::references_juridiques(question, {t, "TX", "Travis"}, "2026-12-19");
        // The prompt carries the question and every excerpt whole.
        const std::string message = assistant::message_de_question(question, passages, t, std::nullopt);
        if (message.find(question) == std::string::npos) std::abort();
        for (const auto& p : passages)
            if (message.find(p.texte) == std::string::npos) std::abort();
        for (const auto& e : assistant::medicaments_britanniques(reponse))
            if (e.cite.empty() || e.nom_royaume_uni.empty()) std::abort();
        if (!utf8) continue;
        assistant::ReponseAssistant r;
        r.question = std::string(question);
        r.texte = refus ? *refus : std::string(reponse);
        r.refus = v.refus || refus.has_value();
        r.nombres_non_sources = v.nombres_non_sources;
        r.doses_non_sourcees = v.doses_non_sourcees;
        r.lois_etats_unis = lois.lois_etats_unis;
        r.lois_royaume_uni = lois.lois_royaume_uni;
        r.reglementation_locale = lois.reglementation_locale;
        if (assistant::en_json(r).dump().empty()) std::abort();
    }
    return 0;
}
