// A stand-in for valhalla_service in tests: started as the program starts
// the real one (`valhalla_service <configuration> 2`), it listens where
// httpd.service.listen says, answers GET /status, POST /route and
// /isochrone, and records what it was given.
//
// Driven by the object "faux" of its configuration (the graph's own
// configuration carries it through untouched):
//   "enregistrement": a file that gets one JSON line for the start
//       ({"argv", "configuration": the file's raw text}) and one per POST
//       ({"chemin", "corps": the raw body});
//   "scenario": a JSON file, read again at every request:
//     "sortie": n            exit at once with status n
//     "pret_apres_ms": n     /status answers 503 for n ms, then 200
//     "jamais_pret": true    /status always answers 503
//     "sortie_apres": n      exit once n POSTs are answered
//     "route", "isochrone":  the answer, or a list of answers taken in
//                            turn (the last one repeats), each
//                            {"statut": n (200), "json": value | "brut": text
//                            | "sans_fin": true, a body sent without end,
//                            256 KiB every 10 ms}
#include <httplib.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

std::mutex verrou;
std::string fichier_enregistrement, fichier_scenario;
std::atomic<int> postes{0};
std::map<std::string, std::size_t> rangs;  // answers given per action, under `verrou`
const auto debut = std::chrono::steady_clock::now();

void enregistrer(const json& j) {
    if (fichier_enregistrement.empty()) return;
    std::ofstream(fichier_enregistrement, std::ios::app) << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

json scenario() {
    if (fichier_scenario.empty()) return json::object();
    std::ifstream f(fichier_scenario);
    if (!f) return json::object();
    try {
        json j = json::parse(f);
        return j.is_object() ? j : json::object();
    } catch (const json::exception&) {
        return json::object();
    }
}

void repondre(const std::string& action, httplib::Response& res) {
    const json s = scenario();
    json reponse = s.value(action, json::object());
    if (reponse.is_array()) {
        std::size_t rang = 0;
        {
            std::lock_guard garde(verrou);
            rang = rangs[action]++;
        }
        reponse = reponse.empty() ? json::object() : reponse[std::min(rang, reponse.size() - 1)];
    }
    res.status = reponse.value("statut", 200);
    if (reponse.value("sans_fin", false)) {
        res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& puits) {
            static const std::string bloc(256 * 1024, ' ');
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return puits.write(bloc.data(), bloc.size());
        });
    } else if (reponse.contains("brut")) res.set_content(reponse["brut"].get<std::string>(), "application/json");
    else res.set_content(reponse.value("json", json::object()).dump(), "application/json");
}

}  // namespace

int main(int argc, char** argv) {
    // Never outlive the test that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 3) {
        std::cerr << "usage: valhalla_service <configuration> 2\n";
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    const std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    json configuration;
    try {
        configuration = json::parse(texte);
    } catch (const json::exception& e) {
        std::cerr << "configuration illisible : " << e.what() << "\n";
        return 2;
    }
    if (configuration.contains("faux") && configuration["faux"].is_object()) {
        fichier_enregistrement = configuration["faux"].value("enregistrement", "");
        fichier_scenario = configuration["faux"].value("scenario", "");
    }
    json args = json::array();
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    enregistrer({{"argv", args}, {"configuration", texte}});
    const json s = scenario();
    if (s.contains("sortie")) return s["sortie"].get<int>();

    // "tcp://127.0.0.1:8095"
    const std::string ecoute = configuration["httpd"]["service"].value("listen", "");
    const std::string prefixe = "tcp://127.0.0.1:";
    if (ecoute.rfind(prefixe, 0) != 0) {
        std::cerr << "adresse d'écoute inattendue : " << ecoute << "\n";
        return 2;
    }
    const int port = std::stoi(ecoute.substr(prefixe.size()));

    httplib::Server serveur;
    serveur.Get("/status", [](const httplib::Request&, httplib::Response& res) {
        const json s = scenario();
        const auto ecoule =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut).count();
        if (s.value("jamais_pret", false) || ecoule < s.value("pret_apres_ms", 0)) {
            res.status = 503;
            return;
        }
        res.set_content(R"({"version":"faux"})", "application/json");
    });
    const auto poste = [](const std::string& action) {
        return [action](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard garde(verrou);
                enregistrer({{"chemin", "/" + action}, {"corps", req.body}});
            }
            repondre(action, res);
            const int n = ++postes;
            const json s = scenario();
            if (s.contains("sortie_apres") && n >= s["sortie_apres"].get<int>()) {
                // After this answer has gone out.
                std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    std::_Exit(0);
                }).detach();
            }
        };
    };
    serveur.Post("/route", poste("route"));
    serveur.Post("/isochrone", poste("isochrone"));
    if (!serveur.listen("127.0.0.1", port)) {
        std::cerr << "écoute impossible sur le port " << port << "\n";
        return 1;
    }
    return 0;
}
