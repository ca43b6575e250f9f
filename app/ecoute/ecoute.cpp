// Radio listening: the input, the capture thread's detector and the session.
#include "app/ecoute/ecoute.h"

#include <chrono>
#include <cmath>
#include <future>
#include <iostream>

#include "app/ecoute/journal_radio.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/parole/dictee.h"
#include "moteur/parole/reconnaissance.h"

namespace tarvik::app {

namespace {

// Cuts radio transmissions out of a live audio input and queues them for transcription.
// `commencer_ecoute` starts a transcription worker and a capture thread, then waits until that
// thread reports whether the input opened. The audio callback sends mono chunks over a channel to
// the capture thread, whose detector groups them into windows and closes transmissions that
// `conclure_emission` trims, resamples and offers to the bounded queue. Closing that queue is what
// ends the worker, so the capture thread does it on its way out. `etat.verrou` guards the session
// through start, stop and state queries.
std::size_t echantillons(double secondes, std::uint32_t frequence) {
    return static_cast<std::size_t>(secondes * static_cast<double>(frequence));
}

std::uint64_t horloge_murale_ms() {
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
    // A clock set before 1970 gives a negative count, which would become a huge number once
    // unsigned.
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

bool format_accepte(FormatEchantillon f) {
    return f == FormatEchantillon::i16 || f == FormatEchantillon::i32 || f == FormatEchantillon::u16 ||
           f == FormatEchantillon::f32;
}

}  // namespace

// At 48000 Hz: window 2400 samples, pre-roll 14400, minimum sound 28800, kept tail 9600.
QuantitesDetecteur quantites_detecteur(std::uint32_t frequence, const Transcription& reglages) {
    QuantitesDetecteur q;
    // A window of no sample would never be taken out of the accumulator.
    q.fenetre = std::max<std::size_t>(echantillons(0.05, frequence), 1);
    q.pre_roll = echantillons(0.3, frequence);
    q.son_min = echantillons(0.6, frequence);
    q.queue = echantillons(0.2, frequence);
    q.silence_fin = echantillons(static_cast<double>(reglages.silence_ms) / 1000.0, frequence);
    q.longueur_max = echantillons(static_cast<double>(std::max<std::uint32_t>(reglages.duree_max_s, 5)), frequence);
    // Divided by 20, not 10, because it is compared with an RMS amplitude and not a power: -40 dB
    // gives 0.01.
    q.seuil = static_cast<float>(std::pow(10.0, static_cast<double>(reglages.seuil_db) / 20.0));
    return q;
}

// The rate is raised to at least 1 because `fenetre` divides by it.
DetecteurEmissions::DetecteurEmissions(const QuantitesDetecteur& q, std::uint32_t frequence,
                                       std::function<std::uint64_t()> horloge_ms)
    : q_(q), frequence_(std::max<std::uint32_t>(frequence, 1)), horloge_ms_(std::move(horloge_ms)) {}

// Chunks need not match the window: with 2400-sample windows, three chunks of 1000 yield one
// window and leave 600 samples for the next call. `lu_` advances through the accumulator so that
// the costly erase at the front happens once per chunk, not once per window.
void DetecteurEmissions::ajouter(std::span<const float> morceau, std::vector<EnregistrementEmission>& closes) {
    accumulateur_.insert(accumulateur_.end(), morceau.begin(), morceau.end());
    while (accumulateur_.size() - lu_ >= q_.fenetre) {
        const std::span<const float> f(accumulateur_.data() + lu_, q_.fenetre);
        lu_ += q_.fenetre;
        fenetre(f, closes);
    }
    accumulateur_.erase(accumulateur_.begin(), accumulateur_.begin() + static_cast<std::ptrdiff_t>(lu_));
    lu_ = 0;
}

void DetecteurEmissions::fenetre(std::span<const float> f, std::vector<EnregistrementEmission>& closes) {
    double carres = 0.0;
    for (const float x : f) carres += static_cast<double>(x) * x;
    // The window holds at least one sample, so this never divides by zero. The level is refreshed
    // while idle too, since the interface shows it.
    niveau_ = static_cast<float>(std::sqrt(carres / static_cast<double>(f.size())));
    // NaN samples count as quiet, not as a transmission that never ends.
    const bool fort = niveau_ >= q_.seuil;
    if (!en_emission_) {
        if (!fort) {
            anneau_.insert(anneau_.end(), f.begin(), f.end());
            // Keeps only the newest `pre_roll` samples: with 14400 allowed and 2400 per window,
            // the seventh quiet window pushes out the first.
            if (anneau_.size() > q_.pre_roll)
                anneau_.erase(anneau_.begin(), anneau_.begin() + static_cast<std::ptrdiff_t>(anneau_.size() - q_.pre_roll));
            return;
        }
        const std::uint64_t maintenant = horloge_ms_();
        // The recording begins with the pre-roll, so its start is dated back by that much: 14400
        // samples at 48000 Hz are 300 ms.
        const std::uint64_t recul = static_cast<std::uint64_t>(anneau_.size()) * 1000 / frequence_;
        courant_ = {};
        courant_.debut_ms = maintenant > recul ? maintenant - recul : 0;
        courant_.echantillons = std::move(anneau_);
        courant_.echantillons.insert(courant_.echantillons.end(), f.begin(), f.end());
        // A moved-from vector has no guaranteed content, so it is emptied explicitly.
        anneau_.clear();
        en_emission_ = true;
        return;
    }
    courant_.echantillons.insert(courant_.echantillons.end(), f.begin(), f.end());
    // Counts only the unbroken quiet run at the end; one loud window resets it. With `silence_ms`
    // at 800 and 48000 Hz, 16 quiet windows in a row end the transmission.
    courant_.silence = fort ? 0 : courant_.silence + f.size();
    // Tested after a whole window is added, so the length can pass the maximum by less than one
    // window. If sound goes on after a cut by length, the next loud window opens a new
    // transmission without pre-roll.
    if (courant_.echantillons.size() >= q_.longueur_max || courant_.silence >= q_.silence_fin) {
        closes.push_back(std::move(courant_));
        courant_ = {};
        en_emission_ = false;
        anneau_.clear();
    }
}

std::optional<EnregistrementEmission> DetecteurEmissions::terminer() {
    if (!en_emission_) return std::nullopt;
    en_emission_ = false;
    EnregistrementEmission e = std::move(courant_);
    courant_ = {};
    return e;
}

Conclusion conclure_emission(EnregistrementEmission enregistrement, const QuantitesDetecteur& q,
                             std::uint32_t frequence, FileEmissions& file, std::atomic<std::uint64_t>& compteur) {
    const std::size_t longueur = enregistrement.echantillons.size();
    // A transmission cut by length may end in less silence than the kept tail; nothing is trimmed
    // then.
    const std::size_t coupe = enregistrement.silence > q.queue ? enregistrement.silence - q.queue : 0;
    const std::size_t gardee = longueur > coupe ? longueur - coupe : 0;
    // The pre-roll is included in the kept length, hence its place in the minimum. At 48000 Hz,
    // 72000 samples ending in 38400 of silence lose 28800 and keep 43200, exactly the minimum, so
    // they pass.
    if (gardee < q.son_min + q.pre_roll) return Conclusion::ecartee;
    // Raised before the offer because the worker lowers it after each item: a quick worker could
    // otherwise take the unsigned counter below zero.
    compteur.fetch_add(1);
    enregistrement.echantillons.resize(gardee);
    EmissionEnAttente emission{enregistrement.debut_ms,
                               parole::reechantillonner(enregistrement.echantillons, frequence,
                                                        parole::frequence_reconnaissance)};
    if (file.offrir(emission)) return Conclusion::en_file;
    compteur.fetch_sub(1);
    return Conclusion::refusee;
}

EntreeOuverte ouvrir_entree_ecoute(Audio& audio, const Transcription& reglages,
                                   std::shared_ptr<CanalMorceaux> morceaux) {
    std::shared_ptr<PeripheriqueAudio> entree;
    if (reglages.entree.empty()) {
        // A failing query and a missing default device end in the same message below.
        try {
            entree = audio.entree_par_defaut();
        } catch (const std::exception&) {
        }
        if (!entree) throw Erreur("Aucune entrée audio détectée.");
    } else {
        std::vector<std::shared_ptr<PeripheriqueAudio>> liste;
        try {
            liste = audio.peripheriques();
        } catch (const Erreur& e) {
            throw e.avec_contexte("Les entrées audio sont inaccessibles.");
        }
        // The first input with the exact name wins if several devices share it.
        for (const auto& p : liste)
            if (p && p->offre_entree() && p->nom() == reglages.entree) {
                entree = p;
                break;
            }
        if (!entree)
            throw Erreur("Entrée audio « " + reglages.entree + " » introuvable : branchez-la ou choisissez-en une autre.");
    }
    ConfigurationAudio configuration;
    try {
        configuration = entree->configuration_entree();
    } catch (const Erreur& e) {
        throw e.avec_contexte("L'entrée audio refuse de s'ouvrir.");
    }
    // Checked before opening, because the callback reads the raw buffer according to this format.
    if (!format_accepte(configuration.format))
        throw Erreur(std::string("Format audio non pris en charge : ") + nom_format(configuration.format));
    const FormatEchantillon format = configuration.format;
    const std::uint16_t canaux = configuration.canaux;
    EntreeOuverte ouverte;
    ouverte.frequence = configuration.frequence;
    // The audio thread mixes and sends, nothing more.
    ouverte.flux = entree->ouvrir_entree(
        configuration,
        [morceaux, format, canaux](const void* donnees, std::size_t n) {
            std::vector<float> mono = melanger_mono(donnees, n, format, canaux);
            morceaux->offrir(mono);
        },
        [](const std::string& erreur) { std::cerr << "écoute radio : " << erreur << std::endl; });
    try {
        ouverte.flux->demarrer();
    } catch (const Erreur& e) {
        throw e.avec_contexte("L'entrée audio refuse de démarrer.");
    }
    return ouverte;
}

std::vector<std::string> entrees_audio(Audio& audio) {
    std::vector<std::string> noms;
    try {
        for (const auto& p : audio.peripheriques())
            if (p && p->offre_entree()) noms.push_back(p->nom());
    } catch (const std::exception&) {
        // Names gathered before the failure are dropped too: the list is complete or empty.
        return {};
    }
    return noms;
}

namespace {

// The capture thread's body.
void ecouter_radio(const Transcription& reglages, Audio& audio, ArretDictee& arret,
                   std::promise<std::optional<Erreur>>& pret, FileEmissions& file, std::atomic<std::uint64_t>& compteur,
                   const std::shared_ptr<PontInterface>& pont) {
    auto morceaux = std::make_shared<CanalMorceaux>();
    EntreeOuverte entree;
    try {
        entree = ouvrir_entree_ecoute(audio, reglages, morceaux);
    } catch (const Erreur& e) {
        // `pret` must be answered on this path as on the successful one, since `commencer_ecoute`
        // is blocked on it with the lock held.
        pret.set_value(e);
        return;
    }
    pret.set_value(std::nullopt);
    const std::uint32_t frequence = entree.frequence;
    const QuantitesDetecteur q = quantites_detecteur(frequence, reglages);
    DetecteurEmissions detecteur(q, frequence, horloge_murale_ms);
    // Only a refusal by the queue is shown to the user; a transmission that is too short is
    // dropped silently.
    auto conclure = [&](EnregistrementEmission e) {
        if (conclure_emission(std::move(e), q, frequence, file, compteur) == Conclusion::refusee && pont)
            pont->emettre("erreur-ecoute", message_file_pleine);
    };
    auto dernier_niveau = std::chrono::steady_clock::now();
    std::vector<EnregistrementEmission> closes;
    for (;;) {
        // Polled without waiting; the receive below waits at most 100 ms, so a stop is noticed
        // soon even when no sound arrives.
        if (arret.attendre(std::chrono::milliseconds(0))) break;
        std::vector<float> morceau;
        const Reception r = morceaux->recevoir(std::chrono::milliseconds(100), morceau);
        if (r == Reception::delai) continue;
        if (r == Reception::ferme) break;
        detecteur.ajouter(morceau, closes);
        for (auto& e : closes) conclure(std::move(e));
        closes.clear();
        const auto maintenant = std::chrono::steady_clock::now();
        // At most one level event per 100 ms, however small the chunks are.
        if (maintenant - dernier_niveau >= std::chrono::milliseconds(100)) {
            dernier_niveau = maintenant;
            if (pont) {
                nlohmann::ordered_json charge;
                charge["niveau"] = charge_niveau_dictee(detecteur.niveau());
                charge["emission"] = detecteur.en_emission();
                // Includes the transmission being transcribed, as the worker lowers the counter
                // only once it has finished with it.
                charge["en_attente"] = compteur.load();
                pont->emettre("niveau-ecoute", charge);
            }
        }
    }
    entree.flux.reset();
    // A transmission under way at the stop follows the same rules as the others: trimmed, dropped
    // if too short, else queued.
    if (auto e = detecteur.terminer()) conclure(std::move(*e));
}

}  // namespace

EtatEcoute::~EtatEcoute() {
    if (!session) return;
    session->arret->fermer();
    // Destroying a `std::thread` that is still joinable would terminate the program.
    if (session->fil.joinable()) session->fil.detach();
}

bool EtatEcoute::active() {
    std::lock_guard v(verrou);
    // A capture thread that ended by itself leaves its session in place; `fini` tells that it no
    // longer counts as active.
    return session && !session->fini->load();
}

void commencer_ecoute(EtatEcoute& etat, const Transcription& reglages, std::shared_ptr<Audio> audio,
                      std::shared_ptr<PontInterface> pont) {
    // Held across the wait, so that a stop waits for the start.
    std::lock_guard verrou(etat.verrou);
    if (etat.session && !etat.session->fini->load()) throw Erreur("L'écoute est déjà en cours.");
    // These checks come before any thread is started, so a failure here leaves nothing to undo.
    if (!parole::chercher_whisper(etat.racine)) throw Erreur("whisper-cli est introuvable dans outils/whisper.");
    if (!parole::choisir_modele_dictee(etat.donnees)) throw Erreur("Aucun modèle Whisper dans donnees/modeles.");
    try {
        creer_dossiers_prives(dossier_enregistrements(etat.donnees));
    } catch (const Erreur& e) {
        throw Erreur(e.messages().back().francais);
    }
    if (!audio) throw Erreur("Aucune entrée audio détectée.");

    // Shared, because the detached worker can outlive both this call and the session.
    auto file = std::make_shared<FileEmissions>(places_file_emissions);
    auto compteur = std::make_shared<std::atomic<std::uint64_t>>(0);
    ParametresTravail travail{etat.racine, etat.donnees, invite_ecoute(reglages.vocabulaire), reglages.canal,
                              reglages.conserver_audio};
    // Not waited for: it ends once the queue is closed and drained.
    std::thread(transcrire_emissions, file, compteur, std::move(travail), pont).detach();
    // From here every way out closes the queue, so that the worker ends.
    struct Fermeture {
        std::shared_ptr<FileEmissions> file;
        // Stays false if creating the capture thread throws; the destructor then closes the queue,
        // without which the worker would poll it forever.
        bool garder = false;
        ~Fermeture() {
            if (!garder) file->fermer();
        }
    } fermeture{file};

    auto arret = std::make_shared<ArretDictee>();
    auto fini = std::make_shared<std::atomic<bool>>(false);
    std::promise<std::optional<Erreur>> pret;
    // Obtained before the promise is moved into the thread.
    std::future<std::optional<Erreur>> rapport = pret.get_future();
    // Everything captured is a copy or a shared pointer, and `etat` is left out, so the thread can
    // go on after the state is destroyed.
    std::thread fil([reglages, audio, arret, fini, file, compteur, pont, pret = std::move(pret)]() mutable {
        try {
            ecouter_radio(reglages, *audio, *arret, pret, *file, *compteur, pont);
        } catch (const std::exception& e) {
            std::cerr << "écoute radio : " << e.what() << std::endl;
        }
        // The worker finishes what is queued, then ends.
        file->fermer();
        // Set after the queue is closed, so whoever sees the session finished knows nothing more
        // will be queued.
        fini->store(true);
    });
    fermeture.garder = true;  // the capture thread owns the queue's sending end now
    std::optional<Erreur> echec;
    try {
        // Blocks until the input is open or has failed. If the thread ends without answering,
        // through an exception other than `Erreur`, the promise is destroyed unanswered and this
        // throws `future_error`.
        echec = rapport.get();
    } catch (const std::future_error&) {
        fil.join();
        throw Erreur("L'entrée audio n'a pas pu s'ouvrir.");
    }
    if (echec) {
        // The thread is on its way out after reporting a failure, and it must be joined before
        // `fil` is destroyed.
        fil.join();
        throw *echec;
    }
    // Only a finished session can still be here. Its thread is detached first, since assigning
    // over a joinable thread would terminate the program.
    if (etat.session) {
        etat.session->arret->fermer();
        if (etat.session->fil.joinable()) etat.session->fil.detach();
    }
    etat.session = SessionEcoute{std::move(arret), std::move(fil), std::move(fini)};
}

void arreter_ecoute_en_cours(EtatEcoute& etat) {
    std::lock_guard verrou(etat.verrou);
    if (!etat.session) return;
    // Taken out of the state before the join, so no ended session stays behind. The lock is held
    // to the end, and a start requested meanwhile waits until the old capture thread is gone.
    SessionEcoute session = std::move(*etat.session);
    etat.session.reset();
    session.arret->envoyer();
    if (session.fil.joinable()) session.fil.join();
    session.arret->fermer();
}

nlohmann::ordered_json etat_ecoute(EtatEcoute& etat) {
    nlohmann::ordered_json j;
    // Looks up the program and the model anew at each call, the same two conditions that
    // `commencer_ecoute` demands.
    j["disponible"] =
        parole::chercher_whisper(etat.racine).has_value() && parole::choisir_modele_dictee(etat.donnees).has_value();
    // Takes the session lock, so the answer waits for a start or stop in progress.
    j["active"] = etat.active();
    return j;
}

}  // namespace tarvik::app
