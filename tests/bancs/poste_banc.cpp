// Saving the radio station's records into an open protected folder, beside
// jq -c writing the same records from the same lines, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/json_poste.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;
using namespace tarvik::radio;

fs::path dossier_banc() {
    static const fs::path d = [] {
        fs::path p = fs::temp_directory_path() / ("tarvik-poste-banc-" + std::to_string(::getpid()));
        fs::create_directories(p);
        Cle32 cle;
        cle.data()[0] = 42;
        chiffrement::enregistrer_dossier_protege(p, &cle);
        return p;
    }();
    return d;
}

StatutPoste statut(std::size_t n) {
    StatutPoste s;
    s.messages.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        MessageRadio m{.id = 1'700'000'000'000 + i, .le_ms = 1'700'000'000'000 + i, .de = 0x1a2b3c,
                       .vers = i % 3 ? 0xFFFFFFFF : 0x55, .genre = "texte",
                       .texte = "Point d'eau à 300 m, tout va bien " + std::to_string(i), .etat = "recu"};
        m.snr = -7.25f + static_cast<float>(i % 20) * 0.4f;
        m.numero = static_cast<std::uint16_t>(i);
        m.recu_par = {0x55, 0x66};
        if (i % 4 == 0) m.position = std::array<double, 2>{48.8566 + i * 1e-6, 2.3522};
        s.messages.push_back(std::move(m));
    }
    for (std::uint32_t k = 1; k <= 50; ++k)
        s.contacts[k] = Contact{.noeud = k, .indicatif = "Poste " + std::to_string(k)};
    return s;
}

void BM_enregistrer_etat_radio(benchmark::State& etat) {
    const StatutPoste s = statut(static_cast<std::size_t>(etat.range(0)));
    const fs::path dossier = dossier_banc() / ("radio-" + std::to_string(etat.range(0)));
    for (auto _ : etat) enregistrer_etat_radio(dossier, s);
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
}
BENCHMARK(BM_enregistrer_etat_radio)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The message lines alone, in memory: the station's own writer beside the
// JSON library building each record's tree and writing it.
void BM_lignes_messages(benchmark::State& etat) {
    const StatutPoste s = statut(static_cast<std::size_t>(etat.range(0)));
    for (auto _ : etat) {
        std::size_t octets = 0;
        for (const auto& m : s.messages) octets += ecrire_message_radio(m).size();
        benchmark::DoNotOptimize(octets);
    }
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
}
BENCHMARK(BM_lignes_messages)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_lignes_messages_arbre_json(benchmark::State& etat) {
    const StatutPoste s = statut(static_cast<std::size_t>(etat.range(0)));
    for (auto _ : etat) {
        std::size_t octets = 0;
        for (const auto& m : s.messages) octets += message_radio_en_json(m).dump().size();
        benchmark::DoNotOptimize(octets);
    }
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
}
BENCHMARK(BM_lignes_messages_arbre_json)->Arg(10000)->Unit(benchmark::kMillisecond);

// jq reads the same lines and writes them compactly to a file.
void BM_jq_c(benchmark::State& etat) {
    const StatutPoste s = statut(static_cast<std::size_t>(etat.range(0)));
    const fs::path entree = dossier_banc() / ("jq-" + std::to_string(etat.range(0)) + ".jsonl");
    {
        std::ofstream f(entree, std::ios::binary);
        for (const auto& m : s.messages) f << ecrire_message_radio(m) << '\n';
    }
    const std::string commande = "jq -c . < '" + entree.string() + "' > '" + entree.string() + ".sortie'";
    for (auto _ : etat) {
        const auto debut = std::chrono::steady_clock::now();
        if (std::system(commande.c_str()) != 0) {
            etat.SkipWithError("jq did not run");
            return;
        }
        etat.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count());
    }
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
}
BENCHMARK(BM_jq_c)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Closing note, 2026-12-28 evening, bancs preset, load 18-21, two runs
// after the message line was written directly (before it went through a
// JSON tree: 65 ms for 10,000 messages). Wall time, the three files
// encrypted, flushed and renamed, against jq -c on the same lines:
//   1,000     tarvik 3.7-4.3 ms, jq 42-52 ms: ratio 0.07-0.10
//   10,000    tarvik 24-31 ms (goal 50 ms), jq 159-163 ms: ratio 0.15-0.20
//   100,000   tarvik 180-257 ms, jq 1.30-1.34 s: ratio 0.14-0.19
// jq's figures include starting its process, most of the 1,000 case.
//
// 2026-12-29 night, bancs preset, load 9-13, two runs after the writer
// took its floats' shortest digits itself (std::to_chars) instead of the
// JSON library's. In memory, 10,000 message lines: own writer 6.5-11.1 ms,
// the JSON tree and its dump 20.0-33.9 ms: ratio 0.32-0.33. The save of
// 10,000 messages, wall time: tarvik 19.9-67.8 ms (CPU 13.8-22.3 ms; the
// loaded disk's flushes dominate), jq -c 163-477 ms: ratio 0.04-0.42.
