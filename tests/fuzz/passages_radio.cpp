// A library index as a pack or a damaged disk may hold it, asked for the
// passages a base cited: either a refusal in one line, or an answer whose
// lists keep the request's ids, in its order, with no personal passage.
#include <filesystem>
#include <set>

#include "app/poste_radio/passages_radio.h"
#include "moteur/assistant/empreinte_bibliotheque.h"
#include "moteur/bibliotheque/index_passages.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace fs = std::filesystem;
    const fs::path dossier = fuzz::dossier_prive() / "donnees";
    std::error_code ec;
    fs::remove_all(dossier, ec);
    fs::create_directories(dossier / "index");
    const fs::path index = dossier / "index/pelmun.sqlite";
    fs::rename(fuzz::ecrire("index", fuzz::octets(donnees, taille)), index);

    // The right fingerprint when it can be had, so that the passages are read.
    std::uint32_t empreinte = 1;
    try {
        base::Connexion c = bibliotheque::ouvrir_index_passages(index);
        empreinte = assistant::empreinte_bibliotheque(c);
    } catch (const Erreur&) {
    }
    const std::vector<std::uint32_t> demandes{1, 2, 3, 2, 4, 5, 6, 7, 8, 4294967295u};
    nlohmann::ordered_json r;
    try {
        r = app::passages_radio(dossier, demandes, empreinte);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    std::vector<std::uint32_t> vus;
    std::size_t p = 0, m = 0;
    for (const std::uint32_t id : demandes) {
        if (p < r["passages"].size() && r["passages"][p]["id"] == id) {
            const std::string doc = r["passages"][p]["document_id"];
            if (doc.starts_with("perso-")) fuzz::defaut("un passage personnel est montré");
            ++p;
        } else if (m < r["manquants"].size() && r["manquants"][m] == id) {
            ++m;
        } else {
            fuzz::defaut("une demande manque ou change de place");
        }
    }
    if (p != r["passages"].size() || m != r["manquants"].size()) fuzz::defaut("une réponse sans demande");
    return 0;
}
