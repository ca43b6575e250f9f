// The assistant's real models as scripts/modeles-assistant leaves them in
// the cache (SmolLM2 135M Instruct for chat, the multilingual MiniLM for
// embeddings), with the llama-server scripts/llama-server builds. Tests on
// them skip outside CI, saying why, when either is missing; in CI they fail.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "moteur/assistant/serveurs_llama.h"
#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::test {

inline fs::path dossier_modeles_reels() {
    if (const char* d = std::getenv("TARVIK_MODELES_ASSISTANT")) return d;
    if (const char* c = std::getenv("TARVIK_CACHE")) return fs::path(c) / "modeles-assistant-1";
    return dossier_llama().parent_path() / "modeles-assistant-1";
}
inline fs::path modele_discussion_reel() { return dossier_modeles_reels() / "discussion.gguf"; }
inline fs::path modele_vecteurs_reel() { return dossier_modeles_reels() / "vecteurs.gguf"; }

// Why the real models cannot run here, or nothing.
inline std::string modeles_reels_absents() {
    const fs::path programme = dossier_llama() / "bin/llama-server";
    if (!fs::exists(programme)) return "no llama-server build at " + programme.string() + " (run scripts/llama-server)";
    for (const fs::path& m : {modele_discussion_reel(), modele_vecteurs_reel()})
        if (!fs::exists(m)) return "no model at " + m.string() + " (run scripts/modeles-assistant)";
    return {};
}

// What a real model may write in one answer or draft: a few streamed pieces
// and room for a citation marker. The tiers' hundreds of tokens are what
// SmolLM2, running on to its limit, made these tests long with.
inline constexpr std::uint32_t jetons_reels = 48;

// The real llama-server (or `programme`) behind a script in `dossier` that
// adds CI's two threads and a fixed seed to the engine's command line: a
// question asked again samples the same answer on the same machine.
inline fs::path serveur_reel_reproductible(const fs::path& dossier,
                                           const fs::path& programme = dossier_llama() / "bin/llama-server") {
    const fs::path script = dossier / "llama-server-reproductible";
    fs::create_directories(dossier);
    std::ofstream(script) << "#!/bin/sh\nexec '" << programme.string() << "' \"$@\" -t 2 -tb 2 --seed 7\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// Two threads: what CI's machines have.
inline assistant::OptionsServeur options_reelles(std::uint32_t contexte_discussion) {
    assistant::OptionsServeur o;
    o.fils_calcul = 2;
    o.contexte_discussion = contexte_discussion;
    o.contexte_vecteurs = 512;
    o.sans_lm = true;
    return o;
}

}  // namespace tarvik::test

#define SAUTER_SANS_MODELES_REELS()                                          \
    do {                                                                     \
        const std::string absent_ = tarvik::test::modeles_reels_absents();   \
        if (!absent_.empty()) {                                              \
            if (std::getenv("CI")) FAIL() << absent_;                        \
            GTEST_SKIP() << absent_;                                         \
        }                                                                    \
    } while (0)
