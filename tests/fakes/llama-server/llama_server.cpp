// A stand-in for llama-server in tests: started with the same command line,
// it speaks the HTTP the client uses (health, streamed or whole chat
// completions, embeddings, rerank, tokenize) on 127.0.0.1 and takes
// LLAMA_API_KEY from its environment as the real one does.
//
// Its model cuts a text into one token per 4 bytes, a last shorter piece
// counting as one (tests/moteur/assistant/faux_llama.h, jetons_du_faux). A
// chat prompt is its messages in the tiny test model's template,
// "<|role|>\n" content "</s>\n" each, then "<|assistant|>\n"; one of at
// least the "-c" context is refused as llama-server refuses it.
//
// Driven by two environment variables, inherited from the test:
//   FAKE_LLAMA_RECORD   a file that gets one JSON line for the start
//                       ({"argv", "cle"}) and one per POST
//                       ({"chemin", "autorisation", "corps"});
//   FAKE_LLAMA_SCENARIO a JSON file, read again at every request:
//     "sortie": n              exit at once with status n
//     "sante_503_ms": n        /health answers 503 for n ms, then 200
//     "sante_muette": true     /health never answers
//     "discussion": {"statut", "message"       an error answer
//                    "morceaux": [..] | "nombre": n   content pieces
//                    "lignes": [..]            the exact lines of the stream
//                    "sans_done", "delai_ms", "muette",
//                    "sans_fin": "ligne" | "trames"  an endless line, endless pieces
//                    "entier": text | "brut": the whole non-streamed answer}
//     "vecteurs": {"dimension", "inverse", "omis": [i], "index": {"i": v},
//                  "delai_ms": n, "sans_fin": true (a body that never ends)}
//                 (v replaces the item's index; "absent" removes it; each
//                 answer waits n ms, so that a progress can be watched)
//     "reclassement": {"omis": [i], "nuls": [i], "table": [s], "sans_results",
//                      "contient": [[text, s]]}  (s for a document holding text)
#include <httplib.h>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

std::mutex verrou_enregistrement;
std::size_t contexte = 0;  // "-c"; 0: none given
const auto debut = std::chrono::steady_clock::now();

void enregistrer(const json& j) {
    const char* chemin = std::getenv("FAKE_LLAMA_RECORD");
    if (!chemin) return;
    std::lock_guard<std::mutex> garde(verrou_enregistrement);
    std::ofstream(chemin, std::ios::app) << j.dump() << "\n";
}

json scenario() {
    const char* chemin = std::getenv("FAKE_LLAMA_SCENARIO");
    if (!chemin) return json::object();
    std::ifstream f(chemin);
    if (!f) return json::object();
    try {
        json j = json::parse(f);
        return j.is_object() ? j : json::object();
    } catch (const json::exception&) {
        return json::object();
    }
}

json partie(const json& s, const char* nom) { return s.contains(nom) && s[nom].is_object() ? s[nom] : json::object(); }

std::vector<std::string> mots_replies(const std::string& texte) {
    std::vector<std::string> mots;
    std::string mot;
    for (unsigned char c : texte + " ") {
        if (std::isalnum(c) || c >= 0x80) {
            mot += static_cast<char>(std::tolower(c));
        } else if (!mot.empty()) {
            mots.push_back(mot);
            mot.clear();
        }
    }
    return mots;
}

// A hashed bag of words: equal texts give equal vectors, shared words close ones.
std::vector<float> vecteur(const std::string& texte, std::size_t dimension) {
    std::vector<float> v(dimension, 0.0f);
    for (const auto& mot : mots_replies(texte)) {
        std::uint32_t h = 2166136261u;
        for (unsigned char c : mot) h = (h ^ c) * 16777619u;
        v[h % dimension] += 1.0f;
    }
    return v;
}

void erreur(httplib::Response& res, int statut, const std::string& message, const char* type) {
    res.status = statut;
    res.set_content(json{{"error", {{"code", statut}, {"message", message}, {"type", type}}}}.dump(),
                    "application/json");
}

std::string trame(const json& delta, const json& fin = nullptr) {
    json choix{{"index", 0}, {"delta", delta}};
    if (!fin.is_null()) choix["finish_reason"] = fin;
    return "data: " + json{{"choices", json::array({choix})}}.dump() + "\n\n";
}

std::vector<std::string> lignes_du_flux(const json& d) {
    if (d.contains("lignes")) {
        std::vector<std::string> l;
        for (const auto& x : d["lignes"]) l.push_back(x.get<std::string>() + "\n");
        return l;
    }
    std::vector<std::string> morceaux;
    if (d.contains("nombre")) {
        for (int i = 0; i < d["nombre"].get<int>(); ++i) morceaux.push_back("m" + std::to_string(i) + " ");
    } else if (d.contains("morceaux")) {
        for (const auto& x : d["morceaux"]) morceaux.push_back(x.get<std::string>());
    } else {
        morceaux = {"Bonjour", " !"};
    }
    std::vector<std::string> l{trame({{"role", "assistant"}, {"content", nullptr}})};
    for (const auto& m : morceaux) l.push_back(trame({{"content", m}}));
    l.push_back(trame(json::object(), "stop"));
    if (!d.value("sans_done", false)) l.push_back("data: [DONE]\n\n");
    return l;
}

// A body that never ends: `debut` once, then `motif` again and again until the client hangs up.
void sans_fin(httplib::Response& res, const char* type, std::string debut, const std::string& motif) {
    std::string bloc;
    while (bloc.size() < 65536) bloc += motif;
    res.set_chunked_content_provider(type, [debut, bloc](std::size_t, httplib::DataSink& sink) {
        if (!sink.write(debut.data(), debut.size())) return false;
        while (sink.write(bloc.data(), bloc.size())) {
        }
        return false;
    });
}

std::size_t jetons(const std::string& texte) { return (texte.size() + 3) / 4; }

std::size_t jetons_invite(const json& corps) {
    std::string invite;
    for (const auto& m : corps.value("messages", json::array()))
        if (m.is_object())
            invite += "<|" + m.value("role", std::string()) + "|>\n" + m.value("content", std::string()) + "</s>\n";
    return jetons(invite + "<|assistant|>\n");
}

void decouper(const json& corps, const json&, httplib::Response& res) {
    json ids = json::array();
    if (corps.contains("content") && corps["content"].is_string())
        for (std::size_t i = 0; i < jetons(corps["content"].get<std::string>()); ++i) ids.push_back(i % 32000);
    res.set_content(json{{"tokens", ids}}.dump(), "application/json");
}

void discussion(const json& corps, const json& d, httplib::Response& res) {
    if (const std::size_t n = jetons_invite(corps); contexte > 0 && n >= contexte) {
        erreur(res, 400,
               "request (" + std::to_string(n) + " tokens) exceeds the available context size (" +
                   std::to_string(contexte) + " tokens), try increasing it",
               "exceed_context_size_error");
        return;
    }
    if (d.contains("statut")) return erreur(res, d["statut"].get<int>(), d.value("message", "erreur du faux"), "server_error");
    if (d.value("sans_fin", "") == "ligne") return sans_fin(res, "text/event-stream", "data: ", "x");
    if (d.value("sans_fin", "") == "trames") return sans_fin(res, "text/event-stream", "", trame({{"content", "x"}}));
    if (d.value("muette", false)) std::this_thread::sleep_for(std::chrono::hours(1));
    if (!corps.value("stream", false) && d.contains("brut")) return res.set_content(d["brut"].dump(), "application/json");
    if (!corps.value("stream", false)) {
        const std::string contenu = d.value("entier", std::string("Bonjour !"));
        res.set_content(json{{"choices", json::array({{{"index", 0},
                                                       {"message", {{"role", "assistant"}, {"content", contenu}}},
                                                       {"finish_reason", "stop"}}})}}
                            .dump(),
                        "application/json");
        return;
    }
    auto lignes = std::make_shared<std::vector<std::string>>(lignes_du_flux(d));
    const int delai = d.value("delai_ms", 0);
    res.set_chunked_content_provider("text/event-stream", [lignes, delai](std::size_t, httplib::DataSink& sink) {
        for (const auto& l : *lignes) {
            if (delai > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delai));
            if (!sink.write(l.data(), l.size())) return false;
        }
        sink.done();
        return true;
    });
}

bool dans(const json& d, const char* nom, std::size_t i) {
    if (!d.contains(nom)) return false;
    for (const auto& x : d[nom])
        if (x.get<std::size_t>() == i) return true;
    return false;
}

void vecteurs(const json& corps, const json& d, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(d.value("delai_ms", 0)));
    if (d.value("sans_fin", false))
        return sans_fin(res, "application/json", R"({"data":[{"index":0,"embedding":[)", "0.125,");
    const std::size_t dimension = d.value("dimension", 16);
    std::vector<std::string> textes;
    if (corps.contains("input") && corps["input"].is_array())
        for (const auto& t : corps["input"]) textes.push_back(t.is_string() ? t.get<std::string>() : "");
    else if (corps.contains("input") && corps["input"].is_string())
        textes.push_back(corps["input"].get<std::string>());
    json data = json::array();
    for (std::size_t i = 0; i < textes.size(); ++i) {
        if (dans(d, "omis", i)) continue;
        json item{{"object", "embedding"}, {"index", i}, {"embedding", vecteur(textes[i], dimension)}};
        const std::string cle = std::to_string(i);
        if (d.contains("index") && d["index"].contains(cle)) {
            const json& v = d["index"][cle];
            if (v == "absent") item.erase("index");
            else item["index"] = v;
        }
        data.push_back(item);
    }
    if (d.value("inverse", false)) std::reverse(data.begin(), data.end());
    res.set_content(json{{"object", "list"}, {"model", "pelmun"}, {"data", data}}.dump(), "application/json");
}

void reclassement(const json& corps, const json& d, httplib::Response& res) {
    if (d.value("sans_results", false)) return res.set_content(R"({"model":"pelmun"})", "application/json");
    const auto question = mots_replies(corps.value("query", std::string()));
    const std::set<std::string> mots_question(question.begin(), question.end());
    json results = json::array();
    const json documents = corps.value("documents", json::array());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (dans(d, "omis", i)) continue;
        json score;
        const std::string document = documents[i].is_string() ? documents[i].get<std::string>() : "";
        std::optional<json> contient;
        for (const auto& regle : d.value("contient", json::array()))
            if (!contient && regle.size() == 2 && document.find(regle[0].get<std::string>()) != std::string::npos)
                contient = regle[1];
        if (dans(d, "nuls", i)) {
            score = nullptr;
        } else if (contient) {
            score = *contient;
        } else if (d.contains("table") && i < d["table"].size()) {
            score = d["table"][i];
        } else {
            int communs = 0;
            for (const auto& m : mots_replies(documents[i].is_string() ? documents[i].get<std::string>() : ""))
                communs += mots_question.contains(m);
            score = communs;
        }
        results.push_back({{"index", i}, {"relevance_score", score}});
    }
    res.set_content(json{{"model", "pelmun"}, {"results", results}}.dump(), "application/json");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    const char* cle_env = std::getenv("LLAMA_API_KEY");
    const std::string cle = cle_env ? cle_env : "";
    int signal_mort_parent = 0;
    ::prctl(PR_GET_PDEATHSIG, &signal_mort_parent);
    enregistrer({{"argv", arguments}, {"cle", cle}, {"pid", ::getpid()}, {"signal_mort_parent", signal_mort_parent}});
    std::cerr << "faux llama-server : démarrage\n";

    std::string modele, hote = "127.0.0.1";
    int port = 8080;
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-m") modele = arguments[i + 1];
        if (arguments[i] == "--host") hote = arguments[i + 1];
        if (arguments[i] == "--port") port = std::stoi(arguments[i + 1]);
        if (arguments[i] == "-c") contexte = std::stoul(arguments[i + 1]);
    }
    if (modele.empty() || !std::ifstream(modele)) {
        std::cerr << "error: failed to load model '" << modele << "'\n";
        return 1;
    }
    const json s = scenario();
    if (s.contains("sortie")) return s["sortie"].get<int>();

    httplib::Server serveur;
    serveur.Get("/health", [](const httplib::Request&, httplib::Response& res) {
        const json s = scenario();
        if (s.value("sante_muette", false)) std::this_thread::sleep_for(std::chrono::hours(1));
        const auto ecoule = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut);
        if (ecoule.count() < s.value("sante_503_ms", 0))
            return erreur(res, 503, "Loading model", "unavailable_error");
        res.set_content(R"({"status":"ok"})", "application/json");
    });
    auto poste = [cle](void (*traiter)(const json&, const json&, httplib::Response&), const char* nom) {
        return [cle, traiter, nom](const httplib::Request& req, httplib::Response& res) {
            const std::string autorisation = req.get_header_value("Authorization");
            enregistrer({{"chemin", req.path}, {"autorisation", autorisation}, {"corps", req.body}});
            if (autorisation != "Bearer " + cle) return erreur(res, 401, "Invalid API Key", "authentication_error");
            json corps;
            try {
                corps = json::parse(req.body);
            } catch (const json::exception& e) {
                return erreur(res, 400, e.what(), "invalid_request_error");
            }
            traiter(corps, partie(scenario(), nom), res);
        };
    };
    serveur.Post("/v1/chat/completions", poste(discussion, "discussion"));
    serveur.Post("/v1/embeddings", poste(vecteurs, "vecteurs"));
    serveur.Post("/v1/rerank", poste(reclassement, "reclassement"));
    serveur.Post("/tokenize", poste(decouper, "decoupage"));
    // As llama-server binds: SO_REUSEADDR, so the connections a killed
    // server leaves in TIME_WAIT do not hold the port (this httplib would
    // set SO_REUSEPORT instead, which they would).
    serveur.set_socket_options([](socket_t s) {
        const int oui = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    });
    if (!serveur.bind_to_port(hote, port)) {
        std::cerr << "error: couldn't bind HTTP server socket, hostname: " << hote << ", port: " << port << "\n";
        return 1;
    }
    serveur.listen_after_bind();
    return 0;
}
