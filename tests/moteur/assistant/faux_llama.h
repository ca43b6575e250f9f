// The fake llama-server as a test drives it: PELMUN_LLAMA_SERVER points at
// it, a model file exists, and its scenario and record files sit in a
// temporary folder.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/ports.h"
#include "tests/kit/chemins.h"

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

// The fake's embedding of a text, before the client scales it to length 1: a
// hashed bag of its words (ASCII letters and digits lower-cased, other
// bytes above 0x7F kept), so that a library made for a test ranks as the
// fake's questions will.
inline std::vector<float> vecteur_du_faux(const std::string& texte, std::size_t dimension = 16) {
    std::vector<float> v(dimension, 0.0f);
    std::string mot;
    for (unsigned char c : texte + " ") {
        if (std::isalnum(c) || c >= 0x80) {
            mot += static_cast<char>(std::tolower(c));
        } else if (!mot.empty()) {
            std::uint32_t h = 2166136261u;
            for (unsigned char m : mot) h = (h ^ m) * 16777619u;
            v[h % dimension] += 1.0f;
            mot.clear();
        }
    }
    return v;
}

// The tokens the fake's model cuts a text into: one per 4 bytes, a last
// shorter piece counting as one.
inline std::size_t jetons_du_faux(std::string_view texte) { return (texte.size() + 3) / 4; }

// The tokens of the chat prompt the fake's template makes of two messages.
inline std::size_t jetons_invite_du_faux(const std::string& systeme, const std::string& utilisateur) {
    return jetons_du_faux("<|system|>\n" + systeme + "</s>\n<|user|>\n" + utilisateur + "</s>\n<|assistant|>\n");
}

// An SQL blob literal of little-endian 32-bit floats, as the index stores vectors.
inline std::string blob_sql(const std::vector<float>& v) {
    static const char* chiffres = "0123456789ABCDEF";
    std::string s = "X'";
    for (float f : v) {
        unsigned char octets[4];
        std::memcpy(octets, &f, 4);
        for (unsigned char o : octets) s += {chiffres[o >> 4], chiffres[o & 15]};
    }
    return s + "'";
}

// Waits (2 s at most) until a child of this process that was killed can be
// reaped, leaving it for its owner to reap: a killed process shows as a
// zombie before its last thread is gone, and only then can waitpid take it.
inline void attendre_fin_enfant(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class FauxLlama {
public:
    FauxLlama()
        : programme_("PELMUN_LLAMA_SERVER", tarvik::test::programme_faux_llama()),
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
    // The pids of the servers that started, in order.
    std::vector<pid_t> pids() const {
        std::vector<pid_t> p;
        for (const auto& e : enregistrements())
            if (e.contains("pid")) p.push_back(e["pid"].get<pid_t>());
        return p;
    }
    fs::path journal(const std::string& nom = "app-vecteurs.log") const { return dossier / "index/journaux" / nom; }

    DossierTemporaire dossier;

private:
    VariableTemporaire programme_, enregistrement_, scenario_;

public:
    fs::path modele;
};

}  // namespace tarvik::test
