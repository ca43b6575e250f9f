// Dictation: capture thread, input handler, stop and transcription.
#include "app/parole/dictee.h"

#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/parole/reconnaissance.h"

namespace tarvik::app {

void ArretDictee::envoyer() {
    std::lock_guard v(mutex_);
    message_ = true;
    signal_.notify_all();
}

void ArretDictee::fermer() {
    std::lock_guard v(mutex_);
    ferme_ = true;
    signal_.notify_all();
}

bool ArretDictee::attendre(std::chrono::milliseconds delai) {
    std::unique_lock v(mutex_);
    return signal_.wait_for(v, delai, [this] { return message_ || ferme_; });
}

float CaptureDictee::lire_niveau() const { return std::bit_cast<float>(niveau.load(std::memory_order_relaxed)); }

namespace {

template <class T>
T lire(const void* donnees, std::size_t i) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(donnees) + i * sizeof(T), sizeof(T));
    return v;
}

float en_flottant(const void* donnees, std::size_t i, FormatEchantillon format) {
    switch (format) {
        case FormatEchantillon::f32: return lire<float>(donnees, i);
        case FormatEchantillon::i16: return static_cast<float>(lire<std::int16_t>(donnees, i)) / 32768.0f;
        case FormatEchantillon::u16:
            return (static_cast<float>(lire<std::uint16_t>(donnees, i)) - 32768.0f) / 32768.0f;
        case FormatEchantillon::i32:
            return static_cast<float>(static_cast<double>(lire<std::int32_t>(donnees, i)) / 2147483648.0);
        default: return 0.0f;
    }
}

bool format_lu(FormatEchantillon f) {
    return f == FormatEchantillon::f32 || f == FormatEchantillon::i16 || f == FormatEchantillon::u16 ||
           f == FormatEchantillon::i32;
}

// The private folder of one dictation's WAV: made by mkdtemp (mode 0700,
// a name nobody held), so no other user can read the recording or plant a
// link where it is written; removed with the file in every outcome.
class DossierDictee {
public:
    DossierDictee() {
        std::string modele = (fs::temp_directory_path() / "pelmun-dictee-XXXXXX").string();
        if (!::mkdtemp(modele.data())) throw Erreur::systeme("écriture du son dicté", errno);
        dossier_ = modele;
    }
    ~DossierDictee() {
        try {
            effacer_fichier_sur(fichier());
        } catch (const std::exception&) {
        }
        ::rmdir(dossier_.c_str());
    }
    DossierDictee(const DossierDictee&) = delete;
    DossierDictee& operator=(const DossierDictee&) = delete;
    fs::path fichier() const { return dossier_ / ("pelmun-dictee-" + std::to_string(::getpid()) + ".wav"); }

private:
    fs::path dossier_;
};

std::vector<float> capturer_dictee(const std::shared_ptr<ArretDictee>& arret,
                                   std::promise<std::optional<Erreur>>& pret, Audio& audio,
                                   const std::shared_ptr<PontInterface>& pont) {
    auto capture = std::make_shared<CaptureDictee>();
    MicroOuvert micro;
    try {
        micro = ouvrir_micro_dictee(audio, capture);
    } catch (const Erreur& e) {
        pret.set_value(e);
        return {};
    }
    pret.set_value(std::nullopt);
    while (!arret->attendre(std::chrono::milliseconds(100)))
        if (pont) pont->emettre("niveau-dictee", charge_niveau_dictee(capture->lire_niveau()));
    micro.flux.reset();
    std::vector<float> echantillons;
    {
        std::lock_guard v(capture->verrou);
        echantillons.swap(capture->echantillons);
    }
    return parole::reechantillonner(echantillons, micro.frequence, parole::frequence_reconnaissance);
}

}  // namespace

std::vector<float> melanger_mono(const void* donnees, std::size_t n, FormatEchantillon format, std::uint16_t canaux) {
    const std::size_t c = std::max<std::uint16_t>(canaux, 1);
    std::vector<float> mono;
    mono.reserve((n + c - 1) / c);
    for (std::size_t debut = 0; debut < n; debut += c) {
        const std::size_t fin = std::min(debut + c, n);
        float somme = 0.0f;
        for (std::size_t i = debut; i < fin; ++i) somme += en_flottant(donnees, i, format);
        mono.push_back(somme / static_cast<float>(fin - debut));
    }
    return mono;
}

void recevoir_bloc_dictee(const void* donnees, std::size_t n, FormatEchantillon format, std::uint16_t canaux,
                          std::size_t plafond, CaptureDictee& capture) {
    const std::vector<float> mono = melanger_mono(donnees, n, format, canaux);
    double carres = 0.0;
    for (const float m : mono) carres += static_cast<double>(m) * m;
    const auto niveau = static_cast<float>(std::sqrt(carres / static_cast<double>(std::max<std::size_t>(mono.size(), 1))));
    capture.niveau.store(std::bit_cast<std::uint32_t>(niveau), std::memory_order_relaxed);
    std::lock_guard v(capture.verrou);
    const std::size_t place = plafond > capture.echantillons.size() ? plafond - capture.echantillons.size() : 0;
    capture.echantillons.insert(capture.echantillons.end(), mono.begin(),
                                mono.begin() + static_cast<std::ptrdiff_t>(std::min(place, mono.size())));
}

nlohmann::ordered_json charge_niveau_dictee(float niveau) {
    if (!std::isfinite(niveau)) return nullptr;
    char tampon[32];
    const auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, niveau);
    if (ec != std::errc()) return nullptr;
    return nlohmann::ordered_json::parse(std::string_view(tampon, static_cast<std::size_t>(fin - tampon)));
}

EtatDictee::~EtatDictee() {
    if (!en_cours) return;
    en_cours->arret->fermer();
    if (en_cours->fil.joinable()) en_cours->fil.detach();
}

MicroOuvert ouvrir_micro_dictee(Audio& audio, const std::shared_ptr<CaptureDictee>& capture) {
    const auto micro = audio.entree_par_defaut();
    if (!micro) throw Erreur("Aucun micro détecté.");
    ConfigurationAudio configuration;
    try {
        configuration = micro->configuration_entree();
    } catch (const Erreur& e) {
        throw e.avec_contexte("Le micro refuse de s'ouvrir.");
    }
    if (!format_lu(configuration.format))
        throw Erreur(std::string("Format de micro non pris en charge : ") + nom_format(configuration.format));
    const std::uint16_t canaux = std::max<std::uint16_t>(configuration.canaux, 1);
    const std::size_t plafond = static_cast<std::size_t>(configuration.frequence) * secondes_max_dictee;
    const FormatEchantillon format = configuration.format;
    MicroOuvert ouvert;
    ouvert.frequence = configuration.frequence;
    ouvert.flux = micro->ouvrir_entree(
        configuration,
        [capture, format, canaux, plafond](const void* donnees, std::size_t n) {
            recevoir_bloc_dictee(donnees, n, format, canaux, plafond, *capture);
        },
        [](const std::string& erreur) { std::cerr << "micro : " << erreur << std::endl; });
    try {
        ouvert.flux->demarrer();
    } catch (const Erreur& e) {
        throw e.avec_contexte("Le micro refuse de démarrer.");
    }
    return ouvert;
}

void demarrer_dictee(EtatDictee& etat, std::shared_ptr<Audio> audio, std::shared_ptr<PontInterface> pont) {
    // Held across the wait, so that a stop or cancel waits for the start.
    std::lock_guard verrou(etat.verrou);
    if (etat.en_cours) throw Erreur("Une dictée est déjà en cours.");
    auto arret = std::make_shared<ArretDictee>();
    std::promise<std::optional<Erreur>> pret;
    std::future<std::optional<Erreur>> rapport = pret.get_future();
    std::promise<std::vector<float>> resultat;
    std::future<std::vector<float>> echantillons = resultat.get_future();
    std::thread fil([arret, pret = std::move(pret), resultat = std::move(resultat), audio = std::move(audio),
                     pont = std::move(pont)]() mutable {
        try {
            resultat.set_value(capturer_dictee(arret, pret, *audio, pont));
        } catch (...) {
            resultat.set_exception(std::current_exception());
        }
    });
    std::optional<Erreur> echec;
    try {
        echec = rapport.get();
    } catch (const std::future_error&) {
        // The thread ended before it could say: its promise went unkept.
        arret->fermer();
        fil.detach();
        throw Erreur("Le micro n'a pas pu s'ouvrir.");
    }
    if (echec) {
        arret->fermer();
        fil.detach();
        throw *echec;
    }
    etat.en_cours = DicteeEnCours{std::move(arret), std::move(fil), std::move(echantillons)};
}

std::optional<std::vector<float>> arreter_dictee_en_cours(EtatDictee& etat) {
    std::optional<DicteeEnCours> dictee;
    {
        std::lock_guard verrou(etat.verrou);
        dictee.swap(etat.en_cours);
    }
    if (!dictee) return std::nullopt;
    dictee->arret->envoyer();
    if (dictee->fil.joinable()) dictee->fil.join();
    dictee->arret->fermer();
    try {
        return dictee->echantillons.get();
    } catch (...) {
        throw Erreur("l'enregistrement s'est interrompu");
    }
}

std::string conclure_dictee(EtatDictee& etat) {
    const auto echantillons = arreter_dictee_en_cours(etat);
    if (!echantillons) throw Erreur("Aucune dictée en cours.");
    if (echantillons->size() < echantillons_min_dictee)
        throw Erreur("Dictée trop courte : parlez au moins une seconde.");
    float crete = 0.0f;
    for (const float x : *echantillons)
        if (!std::isnan(x)) crete = std::max(crete, std::fabs(x));
    if (crete < seuil_silence_dictee)
        throw Erreur("Le micro n'a capté aucun son. Vérifiez qu'il est branché et autorisé.");
    const DossierDictee dossier;
    const fs::path wav = dossier.fichier();
    parole::ecrire_wav_dictee(wav, *echantillons);
    const std::string texte = parole::transcrire_wav(etat.chemins.racine, etat.chemins.donnees, wav, invite_dictee);
    if (texte.empty()) throw Erreur("Aucune parole reconnue. Parlez plus près du micro.");
    return texte;
}

void annuler_dictee(EtatDictee& etat) {
    try {
        arreter_dictee_en_cours(etat);
    } catch (const std::exception&) {
        // Cancelling discards the recording and whatever went wrong with it.
    }
}

}  // namespace tarvik::app
