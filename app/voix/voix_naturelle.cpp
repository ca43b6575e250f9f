/*
 * A reading runs on its own thread: it loads or reuses the shared engine, opens an output, then
 * synthesises the passages piece by piece into the output's queue and waits until all of it has
 * been played. Each reading has its own cancellation flag, kept in the shared state so that a stop
 * or a newer reading can set it. Cancelling is cooperative: the flag is polled between steps and
 * in the waits, and is also handed to the engine. The count of active readings and the time of
 * last use are kept for the code that releases idle engines.
 */
#include "app/voix/voix_naturelle.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "app/commandes/langue.h"
#include "app/execution/execution.h"
#include "app/voix/sortie_voix.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/processus.h"
#include "moteur/parole/reconnaissance.h"

namespace tarvik::app {

namespace {

// The order matters: fichiers_voix fills the fields of FichiersVoix by position from this table.
constexpr std::array<std::string_view, 7> noms_fichiers_voix = {
    "duration_predictor.int8.onnx", "text_encoder.int8.onnx", "vector_estimator.int8.onnx", "vocoder.int8.onnx",
    "tts.json",                     "unicode_indexer.bin",    "voice.bin"};

void emettre_voix_naturelle(const std::shared_ptr<PontInterface>& pont, const nlohmann::ordered_json& charge) {
    if (pont) pont->emettre("voix-naturelle", charge);
}

Erreur refus_chargement(const std::string& cause) {
    return Erreur(cause).avec_contexte(std::string(texte_refus_moteur));
}

// The engine, loaded under its lock when none is.
std::shared_ptr<MoteurTts> moteur_charge(EtatVoixNaturelle& etat) {
    // Held through the whole load, so two readings cannot both build an engine; the second waits
    // and gets the first one's. If the load throws, the state stays empty and the next reading
    // tries again.
    const std::lock_guard garde(etat.moteur_verrou);
    if (etat.moteur) return etat.moteur;
    // The Supertonic voice wins when both are installed.
    const bool supertonic = voix_supertonic_installee(etat.donnees);
    if (!supertonic && !voix_piper_installee(etat.donnees)) throw Erreur(std::string(texte_voix_absente));
    const auto chemin = chemin_outil(etat.racine, bibliotheque_tts);
    if (!chemin) throw refus_chargement(std::string(bibliotheque_tts) + " introuvable");
    auto bibliotheque = BibliothequeTts::charger(*chemin);
    const fs::path sondes = etat.donnees / nom_fichier_sondes_voix;
    etat.moteur = supertonic ? MoteurTts::creer(std::move(bibliotheque), fichiers_voix(etat.donnees),
                                                fils_moteur_tts(), sondes)
                             : MoteurTts::creer(std::move(bibliotheque), fichiers_voix_piper(etat.donnees),
                                                fils_moteur_tts(), sondes);
    return etat.moteur;
}

// Stops the monitor and the output however the reading ends.
struct FinLecture {
    std::shared_ptr<std::atomic<bool>> arret_suivi;
    SortieVoix* sortie;
    ~FinLecture() {
        // The monitor is told to stop before the output closes. The object is declared after the
        // output it points to, so it is destroyed first and the pointer stays valid.
        arret_suivi->store(true);
        sortie->flux.reset();
    }
};

}  // namespace

fs::path dossier_voix(const fs::path& donnees) { return donnees / "modeles" / "voix-supertonic-3"; }

FichiersVoix fichiers_voix(const fs::path& donnees) {
    const fs::path d = dossier_voix(donnees);
    const auto& n = noms_fichiers_voix;
    return {d / n[0], d / n[1], d / n[2], d / n[3], d / n[4], d / n[5], d / n[6]};
}

bool voix_supertonic_installee(const fs::path& donnees) {
    const fs::path d = dossier_voix(donnees);
    return std::all_of(noms_fichiers_voix.begin(), noms_fichiers_voix.end(), [&](std::string_view nom) {
        // With an error code the test returns false instead of throwing, so a folder that cannot
        // be read counts as a voice not installed.
        std::error_code e;
        return fs::is_regular_file(d / nom, e);
    });
}

fs::path dossier_voix_piper(const fs::path& donnees) { return donnees / "modeles" / "voix-piper"; }

FichiersVits fichiers_voix_piper(const fs::path& donnees) {
    const fs::path d = dossier_voix_piper(donnees);
    return {d / "model.onnx", d / "tokens.txt", d / "espeak-ng-data"};
}

bool voix_piper_installee(const fs::path& donnees) {
    const FichiersVits f = fichiers_voix_piper(donnees);
    std::error_code e1, e2, e3;
    // One file stands for the whole espeak-ng folder; the others are not checked.
    return fs::is_regular_file(f.modele, e1) && fs::is_regular_file(f.jetons, e2) &&
           fs::is_regular_file(f.donnees_espeak / "phondata", e3);
}

bool voix_installee(const fs::path& donnees) {
    return voix_supertonic_installee(donnees) || voix_piper_installee(donnees);
}

float borner_vitesse(double vitesse) { return static_cast<float>(std::clamp(vitesse, 0.5, 2.0)); }

// Clamped before narrowing, so a huge value becomes 9 instead of wrapping.
std::int32_t borner_voix(std::int64_t voix) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(voix, 0, 9)); }

void arreter_lecture_voix(EtatVoixNaturelle& etat) {
    std::shared_ptr<std::atomic<bool>> drapeau;
    {
        const std::lock_guard garde(etat.lecture_verrou);
        drapeau = std::move(etat.lecture_en_cours);
        etat.lecture_en_cours.reset();
    }
    // The flag is only set: the reading ends at its next check, and this call does not wait for
    // it.
    if (drapeau) drapeau->store(true);
}

void parler_passages(EtatVoixNaturelle& etat, Audio& audio, const std::shared_ptr<PontInterface>& pont,
                     const std::shared_ptr<std::atomic<bool>>& annulation, const DemandeLecture& d) {
    // This reference keeps the engine alive for the whole reading, even if the shared state lets
    // go of it.
    std::shared_ptr<MoteurTts> moteur = moteur_charge(etat);
    const std::uint32_t r_tts = moteur->frequence();
    // The rate is a divisor further down, so zero is refused before an output is opened.
    if (r_tts == 0) throw refus_chargement("fréquence nulle");
    if (r_tts > frequence_max_tts) throw refus_chargement("fréquence de " + std::to_string(r_tts) + " Hz");
    SortieVoix sortie = ouvrir_sortie_voix(audio, r_tts);
    const std::uint32_t r_out = sortie.frequence;
    auto arret_suivi = std::make_shared<std::atomic<bool>>(false);
    const FinLecture fin{arret_suivi, &sortie};
    std::thread(suivre_lecture_voix, sortie.file, sortie.joues, d.lecture, arret_suivi, pont).detach();

    ReglagesSynthese reglages{borner_vitesse(d.vitesse), borner_voix(d.voix), 8, code_langue(d.langue)};
    // Samples queued so far at the output's rate, silences included; the markers and the played
    // count use the same unit.
    std::uint64_t queued = 0;
    const auto avance_s = [&] {
        const std::uint64_t p = sortie.joues->load();
        // The subtraction is unsigned, so the guard keeps it from wrapping. With 96000 queued,
        // 48000 played and a 48000 Hz output, the lead is 1 s.
        return p >= queued ? 0.0 : static_cast<double>(queued - p) / r_out;
    };
    // A start index past the last passage skips the loop, and the reading ends at once as a normal
    // one.
    for (std::uint64_t i = d.debut; i < d.morceaux.size(); ++i) {
        if (annulation->load()) return;
        {
            const std::lock_guard garde(sortie.file->verrou);
            // Placed before synthesis, at the position the passage's first sample will take.
            sortie.file->reperes.emplace_back(queued, i);
        }
        for (const std::string& piece : decouper_passage(d.morceaux[i])) {
            // Synthesis pauses while more than 40 s of audio wait, which bounds the queue; the
            // short sleeps keep cancelling responsive.
            while (avance_s() > 40.0) {
                if (annulation->load()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            const auto t0 = std::chrono::steady_clock::now();
            std::optional<AudioSynthetise> a = moteur->synthetiser(piece, reglages, *annulation);
            if (!a) throw Erreur(std::string(texte_passage_illisible));
            if (annulation->load()) return;
            const std::chrono::duration<double> ecoule = std::chrono::steady_clock::now() - t0;
            const double duree = static_cast<double>(a->echantillons.size()) / r_tts;
            // When synthesis takes over 0.6 of the audio's length, later pieces get fewer steps. A
            // piece of 2 s made in 1.4 s gives 0.7, so 8 steps become 6; a second slow piece gives
            // 4, where it stops.
            if (duree > 0 && ecoule.count() / duree > 0.6 && reglages.etapes >= 5) reglages.etapes -= 2;
            std::vector<float> converti = parole::reechantillonner(a->echantillons, r_tts, r_out);
            queued += converti.size();
            const std::lock_guard garde(sortie.file->verrou);
            sortie.file->echantillons.insert(sortie.file->echantillons.end(), converti.begin(), converti.end());
        }
        // A pause of 0.35 s follows each passage, the last included: 16800 samples at 48000 Hz,
        // 7717 at 22050 Hz. It is added to the total so that the next marker falls after it.
        const auto silence = static_cast<std::uint64_t>(std::floor(r_out * 0.35));
        queued += silence;
        const std::lock_guard garde(sortie.file->verrou);
        sortie.file->echantillons.insert(sortie.file->echantillons.end(), silence, 0.0f);
    }
    // Returning closes the output, so the end of the queue would be lost without this wait.
    while (sortie.joues->load() < queued) {
        if (annulation->load()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void lancer_voix_naturelle(const std::shared_ptr<EtatVoixNaturelle>& etat, std::shared_ptr<Audio> audio,
                           std::shared_ptr<PontInterface> pont, DemandeLecture demande) {
    // Tested on the caller's thread, so a missing voice is thrown to the caller instead of
    // arriving as an event.
    if (!voix_installee(etat->donnees)) throw Erreur(std::string(texte_voix_absente));
    arreter_lecture_voix(*etat);
    auto annulation = std::make_shared<std::atomic<bool>>(false);
    {
        const std::lock_guard garde(etat->lecture_verrou);
        // Published before the thread starts, so a stop that comes before its first instruction
        // still reaches it.
        etat->lecture_en_cours = annulation;
    }
    const auto corps = [etat, audio = std::move(audio), pont = std::move(pont), annulation,
                        demande = std::move(demande)] {
        pthread_setname_np(pthread_self(), "voix-naturelle");
        etat->lectures_actives.fetch_add(1);
        std::optional<std::string> echec;
        try {
            parler_passages(*etat, *audio, pont, annulation, demande);
        } catch (...) {
            echec = message_erreur(std::current_exception(), "parler_voix_naturelle");
        }
        {
            const std::lock_guard garde(etat->utilisation_verrou);
            // Recorded before the active count goes down, so whoever sees the count at zero also
            // finds a fresh time of last use.
            etat->derniere_utilisation = std::chrono::steady_clock::now();
        }
        etat->lectures_actives.fetch_sub(1);
        nlohmann::ordered_json charge;
        if (echec) {
            charge["type"] = "erreur";
            charge["lecture"] = demande.lecture;
            charge["message"] = *echec;
            emettre_voix_naturelle(pont, charge);
        } else if (!annulation->load()) {
            charge["type"] = "fin";
            charge["lecture"] = demande.lecture;
            emettre_voix_naturelle(pont, charge);
        }
    };
    if (!lancer_fil("voix-naturelle", corps)) throw Erreur("création du fil de la voix naturelle impossible");
}

}  // namespace tarvik::app
