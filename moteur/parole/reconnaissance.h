// Speech recognition: a 16 kHz mono recording turned into French text by
// the external whisper-cli program. This file writes the recording in the
// WAV form the program reads, runs it (an argument vector, never a shell:
// the prompt may hold the user's own words), and cleans what it prints of
// its usual artefacts: bracketed sound notes, subtitle credits, loops of
// repeated words. Also the resampler every capture and voice path uses.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::parole {

namespace fs = std::filesystem;

inline constexpr std::uint32_t frequence_reconnaissance = 16000;

// The 44-byte RIFF/WAVE header (PCM, one channel, 16 kHz, 16 bits) and the
// samples, each clamped to [-1, 1], times 32767, truncated toward zero.
std::vector<std::uint8_t> octets_wav_dictee(std::span<const float> echantillons);

// Writes that file in one write, mode 0600. An existing entry is removed
// first (a link as a link) and the file created anew, never opened through
// whatever stood there. Failure: "écriture du son dicté" with the system's cause.
void ecrire_wav_dictee(const fs::path& chemin, std::span<const float> echantillons);

// The audio context whisper-cli gets for a WAV of `longueur` bytes: the
// frames of its samples plus 50, rounded up to a multiple of 64, at least
// 384; 0 (the model's full context) from 1500 on, or when the length is unknown.
std::uint32_t contexte_audio(std::optional<std::uint64_t> longueur);

// The arguments after the program's name: -m model -f wav -l fr -nt -np
// -t threads -ac context --prompt prompt (the prompt always, even empty).
std::vector<std::string> arguments_whisper(const fs::path& modele, const fs::path& wav, unsigned fils,
                                           std::uint32_t contexte, std::string_view invite);

// Processors this process may run on, at most 8; 4 when unknown.
unsigned fils_whisper();

// How long a run may take before it is killed: 60 s plus four times the
// recording's length (from the WAV's size; 60 s when unknown). A hung
// program would otherwise hold dictation, or the radio worker, for ever.
std::chrono::milliseconds delai_whisper(std::optional<std::uint64_t> longueur);

// What a run may write on each of its standard output and standard error:
// two minutes of speech come to a few kilobytes of text. A program that
// writes more is killed, so that one that prints without end cannot fill
// the memory.
inline constexpr std::size_t sortie_max_whisper = 512 * 1024;

// Runs the program once on `wav` and returns its standard output as UTF-8
// (invalid bytes replaced). Errors: "whisper-cli est introuvable dans
// outils/whisper.", "Aucun modèle de dictée dans donnees/modeles.",
// "impossible de lancer <program>" (with the system's cause), "La
// transcription a échoué : <last three lines of standard error>", and
// "La transcription a échoué : délai dépassé" when the run is killed at
// its deadline, "La transcription a échoué : sortie trop longue" when it
// is killed for writing more than sortie_max_whisper.
std::string lancer_whisper(const fs::path& racine, const fs::path& donnees, const fs::path& wav,
                           std::string_view invite, std::uint32_t contexte);
// The same with the deadline given.
std::string lancer_whisper(const fs::path& racine, const fs::path& donnees, const fs::path& wav,
                           std::string_view invite, std::uint32_t contexte, std::chrono::milliseconds delai);

// The entry callers use: the context from the file's length, one run, the
// useful lines joined and loops filtered; when the context was reduced and
// the filter removed words, one more run with the full context.
std::string transcrire_wav(const fs::path& racine, const fs::path& donnees, const fs::path& wav,
                           std::string_view invite);
// The same with each run's deadline given (a benchmark on a loaded machine).
std::string transcrire_wav(const fs::path& racine, const fs::path& donnees, const fs::path& wav,
                           std::string_view invite, std::chrono::milliseconds delai);

// The lines worth keeping of the program's output, trimmed: empty lines,
// "(…)" and "[…]" notes and subtitle-credit lines are dropped.
std::vector<std::string> lignes_utiles_whisper(std::string_view sortie);
// Those lines joined by single spaces.
std::string joindre_lignes_whisper(std::string_view sortie);

// Collapses a phrase said over and over: three copies or more of a phrase
// of up to three words, two or more of a longer one, come out once (a
// whole text of one or two words said over and over comes out empty).
// Words compare without their outer punctuation and case; the retained
// words are joined by single spaces.
std::string filtrer_repetitions(std::string_view texte);

// Sample-rate conversion: linear interpolation up, the mean of each source
// run down. Equal rates or no samples: a copy. A rate of 0 gives no samples.
std::vector<float> reechantillonner(std::span<const float> echantillons, std::uint32_t source, std::uint32_t cible);

}  // namespace tarvik::parole
