// The routing server's answers and the road-graph pack's configuration: the
// first byte picks the reader (an answer of a success or an error status,
// then its reachable area; or the graph's configuration made into the
// server's), the rest is the body. A geometry read is compact JSON that
// reads back to itself; a configuration written holds the keys set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "moteur/carte/itineraires.h"
#include "moteur/carte/zones_atteignables.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvik;
    if (size < 1) return 0;
    const std::string_view corps = fuzz::texte(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0:
        case 1: {
            const long statut = data[0] % 3 == 0 ? 200 : 400 + data[0] / 3;
            const auto reponse = carte::lire_reponse_itineraires(statut, corps);
            if (statut >= 400) fuzz::defaut("an error status read as a success");
            const std::string geometrie = carte::geometrie_zone(reponse);
            if (lire_json_strict(geometrie).dump() != geometrie) fuzz::defaut("a geometry that does not read back");
            break;
        }
        default: {
            const std::string texte =
                carte::configuration_valhalla(lire_json_strict(corps), "/d/tuiles", "/tmp/travail", 8095);
            const auto c = lire_json_strict(texte);
            if (c["httpd"]["service"]["listen"] != "tcp://127.0.0.1:8095" || c["mjolnir"]["tile_extract"] != "/d/tuiles.tar" ||
                c["odin"]["service"]["proxy"] != "ipc:///tmp/travail/odin")
                fuzz::defaut("a configuration without the keys set");
            if (!texte.empty() && texte.back() == '\n') fuzz::defaut("a final line break");
        }
        }
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
