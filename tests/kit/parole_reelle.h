// The real speech tools of the cache, for the tests that turn real speech
// into text and text into speech: whisper-cli (scripts/whisper-cli), the
// Whisper models converted to ggml and the Piper voices made for sherpa-onnx
// (scripts/modeles-parole), sherpa-onnx's library (scripts/sherpa-onnx).
// Each script fetches or builds what is missing, once, and prints its
// folder; a script that fails fails the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::test {

// The folder a cache script prints (its last line), or none when it failed.
inline std::optional<std::filesystem::path> dossier_du_script(const std::string& script_et_arguments) {
    const auto r = lancer(dossier_scripts() + "/" + script_et_arguments);
    std::string s = r.texte;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    if (r.code != 0 || s.empty()) return std::nullopt;
    return std::filesystem::path(s.substr(s.rfind('\n') == std::string::npos ? 0 : s.rfind('\n') + 1));
}

struct OutilsParole {
    std::filesystem::path whisper;           // the program
    std::filesystem::path modeles;           // whisper/ggml-*.bin, voix/*/, espeak-ng-data
    std::filesystem::path sherpa;            // libsherpa-onnx-c-api.so, libonnxruntime.so
    std::filesystem::path modele(const std::string& taille) const { return modeles / "whisper" / ("ggml-" + taille + ".bin"); }
    std::filesystem::path voix(const std::string& nom) const { return modeles / "voix" / nom; }
    std::filesystem::path espeak() const { return modeles / "espeak-ng-data"; }
};

// Built or fetched once per process.
inline const std::optional<OutilsParole>& outils_parole() {
    static const std::optional<OutilsParole> o = []() -> std::optional<OutilsParole> {
        const auto whisper = dossier_du_script("whisper-cli");
        const auto modeles = dossier_du_script("modeles-parole tiny ljspeech");
        const auto sherpa = dossier_du_script("sherpa-onnx");
        if (!whisper || !modeles || !sherpa) return std::nullopt;
        return OutilsParole{*whisper / "bin/whisper-cli", *modeles, *sherpa};
    }();
    return o;
}

// Words as the error rate compares them: ASCII letters lower-cased, any
// byte of a multi-byte character kept as a letter, everything else (spaces,
// punctuation, apostrophes) a separator.
inline std::vector<std::string> mots_compares(std::string_view texte) {
    std::vector<std::string> mots;
    std::string mot;
    for (const char c : texte) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u)) {
            mot += static_cast<char>(std::tolower(u));
        } else if (!mot.empty()) {
            mots.push_back(std::move(mot));
            mot.clear();
        }
    }
    if (!mot.empty()) mots.push_back(std::move(mot));
    return mots;
}

// Word error rate: the word-level edit distance over the reference's length.
inline double taux_erreur_mots(std::string_view reference, std::string_view hypothese) {
    const auto r = mots_compares(reference), h = mots_compares(hypothese);
    if (r.empty()) return h.empty() ? 0.0 : 1.0;
    std::vector<std::size_t> ligne(h.size() + 1);
    for (std::size_t j = 0; j <= h.size(); ++j) ligne[j] = j;
    for (std::size_t i = 1; i <= r.size(); ++i) {
        std::size_t diagonale = ligne[0];
        ligne[0] = i;
        for (std::size_t j = 1; j <= h.size(); ++j) {
            const std::size_t haut = ligne[j];
            ligne[j] = std::min({ligne[j] + 1, ligne[j - 1] + 1, diagonale + (r[i - 1] == h[j - 1] ? 0 : 1)});
            diagonale = haut;
        }
    }
    return static_cast<double>(ligne[h.size()]) / static_cast<double>(r.size());
}

// How many of the reference's words the hypothesis holds (each word of
// the hypothesis counted once).
inline std::size_t mots_retrouves(std::string_view reference, std::string_view hypothese) {
    auto h = mots_compares(hypothese);
    std::size_t n = 0;
    for (const auto& mot : mots_compares(reference)) {
        const auto i = std::find(h.begin(), h.end(), mot);
        if (i == h.end()) continue;
        h.erase(i);
        ++n;
    }
    return n;
}

// whisper-cli alone on a WAV of any rate (sox brings it to 16 kHz mono
// first), in `langue`, with `modele`: its text, lines joined.
inline std::string transcrire_seul(const OutilsParole& o, const std::filesystem::path& modele,
                                   const std::filesystem::path& wav, const std::string& langue) {
    const std::filesystem::path seize = wav.string() + ".16k.wav";
    EXPECT_EQ(lancer("sox " + guillemets(wav.string()) + " -r 16000 -c 1 -b 16 " + guillemets(seize.string())).code, 0);
    const auto r = lancer(guillemets(o.whisper.string()) + " -m " + guillemets(modele.string()) + " -f " +
                          guillemets(seize.string()) + " -l " + langue + " -nt -np -t 4 2>/dev/null");
    EXPECT_EQ(r.code, 0);
    std::string texte;
    for (char c : r.texte) texte += c == '\n' ? ' ' : c;
    return texte;
}

}  // namespace tarvik::test
