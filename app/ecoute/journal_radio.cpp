// The radio log: the worker that fills it, its reading and its erasure.
#include "app/ecoute/journal_radio.h"

#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/secret.h"
#include "moteur/commun/texte.h"
#include "moteur/parole/reconnaissance.h"

namespace tarvik::app {

namespace {

// One lock for the whole program over writing and erasing the log, and the
// entries that wait for a log that could not be read, by log path.
struct EtatJournal {
    std::mutex verrou;
    std::map<fs::path, std::vector<Transmission>> en_attente;
    std::atomic<std::uint64_t> epoque{0};  // raised by each personal-data erasure
};

EtatJournal& etat_journal() {
    static EtatJournal e;
    return e;
}

constexpr const char* journal_illisible =
    "Le journal radio ne peut pas être lu : la transmission attend en mémoire et y sera écrite dès qu'il pourra "
    "l'être.";

// The private folder of one transmission's clear WAV for whisper-cli: made
// by mkdtemp (mode 0700, a fresh name), so no other user reads the audio or
// plants a link where it is written; the file is overwritten and removed
// with the folder in every outcome.
class DossierRadio {
public:
    explicit DossierRadio(std::uint64_t debut_ms) {
        std::string modele = (fs::temp_directory_path() / "pelmun-radio-XXXXXX").string();
        if (!::mkdtemp(modele.data())) throw Erreur::systeme("écriture du son dicté", errno);
        dossier_ = modele;
        fichier_ = dossier_ / ("pelmun-radio-" + std::to_string(::getpid()) + "-" + std::to_string(debut_ms) + ".wav");
    }
    ~DossierRadio() {
        try {
            effacer_fichier_sur(fichier_);
        } catch (const std::exception&) {
        }
        ::rmdir(dossier_.c_str());
    }
    DossierRadio(const DossierRadio&) = delete;
    DossierRadio& operator=(const DossierRadio&) = delete;
    const fs::path& fichier() const { return fichier_; }

private:
    fs::path dossier_, fichier_;
};

// The log's plain bytes; nothing when it is absent. Locked, undecryptable
// or unreadable: thrown, so that the caller never takes it for empty.
std::optional<std::string> lire_journal(const fs::path& journal) {
    const chiffrement::CleDossier cle = chiffrement::cle_du_chemin(journal);
    if (cle.etat == chiffrement::CleDossier::Etat::Verrouillee) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(journal, ec))) return std::nullopt;
        throw Erreur(chiffrement::message_verrouille);
    }
    std::optional<Octets> contenu;
    try {
        contenu = chiffrement::lire_fichier_protege(journal, cle.cle ? &*cle.cle : nullptr, taille_illimitee);
    } catch (const Erreur& e) {
        throw e.avec_contexte(journal_illisible);
    }
    if (!contenu) return std::nullopt;
    std::string texte(contenu->begin(), contenu->end());
    effacer_memoire(contenu->data(), contenu->size());
    if (!est_utf8_valide(texte)) {
        effacer_memoire(texte.data(), texte.size());
        throw Erreur(journal_illisible);
    }
    return texte;
}

void emettre(const std::shared_ptr<PontInterface>& pont, std::string_view evenement,
             const nlohmann::ordered_json& charge) {
    if (pont) pont->emettre(evenement, charge);
}

void annoncer(const std::shared_ptr<PontInterface>& pont, const std::vector<Transmission>& ecrites) {
    for (const Transmission& t : ecrites) emettre(pont, "transmission-radio", transmission_en_json(t));
}

}  // namespace

std::string invite_ecoute(std::string_view vocabulaire) {
    const std::string mots = rogner_blancs(vocabulaire);
    if (mots.empty()) return std::string(invite_radio);
    return std::string(invite_radio) + " Indicatifs et lieux : " + mots + ".";
}

std::size_t nombre_alphanumeriques(std::string_view texte) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(std::min<std::size_t>(texte.size(), INT32_MAX));
    std::size_t n = 0;
    for (std::int32_t i = 0; i < taille;) {
        UChar32 c;
        U8_NEXT(octets, i, taille, c);
        if (c >= 0 && est_alphanumerique(static_cast<char32_t>(c))) ++n;
    }
    return n;
}

fs::path chemin_journal_radio(const fs::path& donnees) { return donnees / "radio" / "transcriptions.jsonl"; }
fs::path dossier_enregistrements(const fs::path& donnees) { return donnees / "radio" / "enregistrements"; }

std::vector<Transmission> journal_radio(const fs::path& donnees, std::uint64_t limite) {
    std::optional<std::string> texte;
    try {
        texte = lire_journal(chemin_journal_radio(donnees));
    } catch (const Erreur&) {
        return {};
    }
    if (!texte) return {};
    std::vector<Transmission> liste = lire_lignes_transcription(*texte);
    effacer_memoire(texte->data(), texte->size());
    std::reverse(liste.begin(), liste.end());
    if (liste.size() > limite) liste.resize(static_cast<std::size_t>(limite));
    return liste;
}

void effacer_journal_radio(const fs::path& donnees) {
    EtatJournal& e = etat_journal();
    std::lock_guard garde(e.verrou);
    const fs::path journal = chemin_journal_radio(donnees);
    effacer_fichier_sur(journal);
    // What waited for the log goes with it.
    e.en_attente.erase(journal);
    const fs::path dossier = dossier_enregistrements(donnees);
    std::error_code ec;
    const fs::file_status etat = fs::symlink_status(dossier, ec);
    if (!fs::exists(etat)) return;
    if (!fs::is_directory(etat)) {
        effacer_fichier_sur(dossier);
        return;
    }
    // Files first (links as links, nothing followed), then the emptied folders.
    std::vector<fs::path> fichiers;
    for (auto it = fs::recursive_directory_iterator(dossier, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::file_status s = it->symlink_status(ec);
        if (ec) break;
        if (!fs::is_directory(s)) fichiers.push_back(it->path());
    }
    if (ec) throw Erreur::systeme("suppression de " + dossier.string(), ec.value());
    for (const fs::path& f : fichiers) effacer_fichier_sur(f);
    fs::remove_all(dossier, ec);
    if (ec) throw Erreur::systeme("suppression de " + dossier.string(), ec.value());
}

void abandonner_transcriptions() {
    EtatJournal& e = etat_journal();
    std::lock_guard garde(e.verrou);
    e.epoque.fetch_add(1);
    e.en_attente.clear();
}

std::uint64_t epoque_transcriptions() { return etat_journal().epoque.load(); }

std::vector<Transmission> ajouter_au_journal(const fs::path& journal, const std::optional<Transmission>& nouvelle,
                                             std::optional<std::uint64_t> epoque) {
    EtatJournal& e = etat_journal();
    std::lock_guard garde(e.verrou);
    if (epoque && *epoque != e.epoque.load()) return {};
    std::vector<Transmission>& attente = e.en_attente[journal];
    if (nouvelle) attente.push_back(*nouvelle);
    if (attente.empty()) {
        e.en_attente.erase(journal);
        return {};
    }
    std::string texte = lire_journal(journal).value_or(std::string());
    // A last line cut short stays a line of its own, skipped when read.
    if (!texte.empty() && texte.back() != '\n') texte += '\n';
    for (const Transmission& t : attente) {
        ecrire_ligne_transcription(t, texte);
        texte += '\n';
    }
    try {
        chiffrement::ecrire_selon_dossier(journal, octets_de(texte));
    } catch (...) {
        effacer_memoire(texte.data(), texte.size());
        throw;
    }
    effacer_memoire(texte.data(), texte.size());
    std::vector<Transmission> ecrites = std::move(attente);
    e.en_attente.erase(journal);
    return ecrites;
}

std::size_t entrees_en_attente(const fs::path& journal) {
    EtatJournal& e = etat_journal();
    std::lock_guard garde(e.verrou);
    const auto it = e.en_attente.find(journal);
    return it == e.en_attente.end() ? 0 : it->second.size();
}

namespace {

// One item: the entries written (none in the silent case) or a failure.
std::vector<Transmission> traiter_emission(const EmissionEnAttente& emission, const ParametresTravail& p,
                                           std::uint64_t epoque) {
    std::string texte;
    {
        const DossierRadio dossier(emission.debut_ms);
        parole::ecrire_wav_dictee(dossier.fichier(), emission.echantillons);
        texte = parole::transcrire_wav(p.racine, p.donnees, dossier.fichier(), p.invite);
    }
    if (nombre_alphanumeriques(texte) < 2) return {};
    Transmission t;
    t.debut_ms = emission.debut_ms;
    t.duree_ms = static_cast<std::uint64_t>(emission.echantillons.size()) * 1000 / parole::frequence_reconnaissance;
    t.canal = p.canal;
    t.texte = std::move(texte);
    if (p.conserver_audio) {
        // Written from memory, encrypted when the radio folder is protected:
        // never a clear copy there. Refused (locked, disk full): not kept.
        const std::string nom = std::to_string(emission.debut_ms) + ".wav";
        try {
            chiffrement::ecrire_selon_dossier(dossier_enregistrements(p.donnees) / nom,
                                              parole::octets_wav_dictee(emission.echantillons));
            t.audio = nom;
        } catch (const std::exception&) {
        }
    }
    std::vector<Transmission> ecrites = ajouter_au_journal(chemin_journal_radio(p.donnees), t, epoque);
    if (ecrites.empty() && t.audio && epoque != epoque_transcriptions()) {
        // Erased in the meantime: the recording goes too.
        try {
            effacer_fichier_sur(dossier_enregistrements(p.donnees) / *t.audio);
        } catch (const std::exception&) {
        }
    }
    return ecrites;
}

}  // namespace

void transcrire_emissions(std::shared_ptr<FileEmissions> file, std::shared_ptr<std::atomic<std::uint64_t>> compteur,
                          ParametresTravail parametres, std::shared_ptr<PontInterface> pont) {
    const fs::path journal = chemin_journal_radio(parametres.donnees);
    const std::uint64_t epoque = epoque_transcriptions();
    for (;;) {
        EmissionEnAttente emission;
        const Reception r = file->recevoir(std::chrono::seconds(1), emission);
        if (r == Reception::ferme) break;
        if (r == Reception::delai) {
            if (entrees_en_attente(journal) == 0) continue;
            try {
                annoncer(pont, ajouter_au_journal(journal, std::nullopt, epoque));
            } catch (const std::exception&) {
                // Still unreadable: the entries keep waiting, already reported.
            }
            continue;
        }
        std::vector<Transmission> ecrites;
        std::optional<std::string> erreur;
        if (epoque == epoque_transcriptions()) {
            try {
                ecrites = traiter_emission(emission, parametres, epoque);
            } catch (const std::exception& e) {
                erreur = e.what();
            }
        }
        compteur->fetch_sub(1);
        if (erreur) emettre(pont, "erreur-ecoute", *erreur);
        else annoncer(pont, ecrites);
    }
}

}  // namespace tarvik::app
