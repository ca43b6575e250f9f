// The routing server's route answers: the first byte picks how many points
// the line already holds and whether the rest is a whole answer (JSON) or
// the shape text of a one-leg answer. Whatever it holds, every step lies
// within the line, and the route is written as JSON.
#include <cstddef>
#include <cstdint>
#include <string>

#include "moteur/carte/trajets.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvik;
    if (size < 1) return 0;
    const std::string_view corps = fuzz::texte(data + 1, size - 1);
    carte::Itineraire it;
    for (int i = 0; i < (data[0] >> 1) % 4; ++i) it.coordonnees.push_back({6.0 + i, 45.0});
    try {
        nlohmann::json reponse;
        if (data[0] & 1) {
            if (!est_utf8_valide(corps)) return 0;
            reponse = {{"trip",
                        {{"legs", nlohmann::json::array({{{"shape", std::string(corps)},
                                                          {"maneuvers", nlohmann::json::parse(
                                                                            R"([{"type":28,"begin_shape_index":0,"end_shape_index":99},{"type":1,"begin_shape_index":3}])")}}})}}}};
        } else {
            reponse = lire_json_strict(corps);
        }
        carte::ajouter_reponse_route(it, reponse, "pied", data[0] & 8);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    const std::size_t dernier = it.coordonnees.empty() ? 0 : it.coordonnees.size() - 1;
    for (const auto& e : it.etapes)
        if (e.debut_indice > e.fin_indice || e.fin_indice > dernier) fuzz::defaut("a step outside the line");
    for (const auto& t : it.troncons)
        if (t.debut > it.coordonnees.size()) fuzz::defaut("a leg starting past the line");
    (void)carte::itineraire_json(it).dump();
    return 0;
}
