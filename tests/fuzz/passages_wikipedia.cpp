// Fuzz target of the assistant's Wikipedia excerpts: the input's first line
// is the question, the rest an archive installed without index; both answer
// languages go through the title lookup, the article cutting and the dose
// filter. The call may refuse the archive, never return a malformed passage.
//
// Seeds in corpus/passages_wikipedia: a question and an archive written by
// libzim's own writer (tests/moteur/wikipedia/ecrire_passages_libzim.py).
#include <cstdlib>

#include "fuzz.h"
#include "moteur/wikipedia/livres_wikipedia.h"
#include "moteur/wikipedia/passages_wikipedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const auto [question, archive] = fuzz::couper(fuzz::texte(data, size), '\n');
    const std::filesystem::path chemin = fuzz::ecrire(
        "a.zim", fuzz::octets(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()));
    const auto disponibles = wikipedia::wikipedias_disponibles({chemin}, fuzz::dossier_prive() / "index");
    for (const Langue langue : {Langue::francais, Langue::anglais}) {
        try {
            const auto passages = wikipedia::passages_wikipedia(question, langue, disponibles);
            if (passages.size() > 18) std::abort();
            for (const auto& p : passages)
                if (p.id >= 0 || !p.document_id.starts_with("wikipedia:") || !p.repere ||
                    wikipedia::regex_dose_wikipedia().cherche(p.texte))
                    std::abort();
        } catch (const Erreur&) {
        }
    }
    return 0;
}
