// The fake llama-server as a test drives it: PELMUN_LLAMA_SERVER points at
// it, a model file exists, and its scenario and record files sit in a
// temporary folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/ports.h"

namespace tarvik::test {

// The French text of the error `f` throws, or "(aucune erreur)".
inline std::string message_erreur(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "(aucune erreur)";
}

// What a shell command writes on its standard output.
inline std::string sortie_commande(const std::string& commande) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(commande.c_str(), "r"), ::pclose);
    std::string sortie;
    char tampon[4096];
    for (std::size_t n; p && (n = std::fread(tampon, 1, sizeof tampon, p.get())) > 0;) sortie.append(tampon, n);
    return sortie;
}

// Where scripts/llama-server keeps its build of the real server and the source tree.
inline fs::path dossier_llama() {
    if (const char* d = std::getenv("TARVIK_LLAMA_DOSSIER")) return d;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = cache ? fs::path(cache) : fs::path(home ? home : "/nonexistent") / ".cache";
    return base / "tarvik/llama-server-v0.5.0";
}

class FauxLlama {
public:
    FauxLlama()
        : programme_("PELMUN_LLAMA_SERVER", TARVIK_FAUX_LLAMA),
          enregistrement_("FAKE_LLAMA_RECORD", (dossier / "record.jsonl").string()),
          scenario_("FAKE_LLAMA_SCENARIO", (dossier / "scenario.json").string()),
          modele(dossier.ecrire("modeles/modele.gguf", "GGUF")) {}

    void scenario(const nlohmann::json& s) const { std::ofstream(dossier / "scenario.json") << s.dump(); }

    std::vector<nlohmann::json> enregistrements() const {
        std::vector<nlohmann::json> lignes;
        std::ifstream f(dossier / "record.jsonl");
        for (std::string l; std::getline(f, l);) lignes.push_back(nlohmann::json::parse(l));
        return lignes;
    }
    // The POSTs the fake received, in order.
    std::vector<nlohmann::json> requetes() const {
        std::vector<nlohmann::json> r;
        for (auto& e : enregistrements())
            if (e.contains("chemin")) r.push_back(e);
        return r;
    }
    fs::path journal(const std::string& nom = "app-vecteurs.log") const { return dossier / "index/journaux" / nom; }

    DossierTemporaire dossier;

private:
    VariableTemporaire programme_, enregistrement_, scenario_;

public:
    fs::path modele;
};

}  // namespace tarvik::test
