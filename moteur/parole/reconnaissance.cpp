// Running whisper-cli and cleaning what it prints.
#include "moteur/parole/reconnaissance.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "moteur/commun/erreur.h"
#include "moteur/commun/programme_externe.h"
#include "moteur/commun/texte.h"
#include "moteur/parole/dictee.h"

namespace tarvik::parole {

namespace {

void poser_u16(std::vector<std::uint8_t>& o, std::uint16_t v) {
    o.push_back(static_cast<std::uint8_t>(v & 0xff));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
}

void poser_u32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}

void poser_texte(std::vector<std::uint8_t>& o, std::string_view t) { o.insert(o.end(), t.begin(), t.end()); }

std::optional<std::uint64_t> longueur_fichier(const fs::path& chemin) {
    struct stat info {};
    if (::stat(chemin.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t echantillons_wav(std::uint64_t longueur) { return longueur < 44 ? 0 : (longueur - 44) / 2; }

// The volunteer subtitling site whose credit lines the models learnt from
// subtitled videos and sometimes print over silence.
constexpr std::string_view site_sous_titres = "amara.org";

// The last three lines of standard error, in order, joined by one space.
std::string fin_erreurs(std::string_view erreurs) {
    std::vector<std::string_view> lignes = lignes_du_texte(erreurs);
    // A text ending with a line feed has no line after it.
    if (!lignes.empty() && lignes.back().empty()) lignes.pop_back();
    std::vector<std::string> dernieres;
    for (std::size_t i = lignes.size() > 3 ? lignes.size() - 3 : 0; i < lignes.size(); ++i)
        dernieres.emplace_back(lignes[i]);
    return utf8_avec_remplacement(joindre(dernieres, " "));
}

// Words split at Unicode white space; invalid bytes belong to words.
std::vector<std::string_view> mots(std::string_view texte) {
    std::vector<std::string_view> resultat;
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    std::int32_t i = 0, debut = -1;
    while (i < taille) {
        const std::int32_t avant = i;
        UChar32 c;
        U8_NEXT(octets, i, taille, c);
        const bool blanc = c >= 0 && u_isUWhiteSpace(c);
        if (blanc && debut >= 0) {
            resultat.push_back(texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(avant - debut)));
            debut = -1;
        } else if (!blanc && debut < 0) {
            debut = avant;
        }
    }
    if (debut >= 0) resultat.push_back(texte.substr(static_cast<std::size_t>(debut)));
    return resultat;
}

// The word without non-alphanumeric characters at either end, lower-cased.
std::string cle_mot(std::string_view mot) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(mot.data());
    const auto taille = static_cast<std::int32_t>(mot.size());
    std::int32_t debut = -1, fin = 0, i = 0;
    while (i < taille) {
        const std::int32_t avant = i;
        UChar32 c;
        U8_NEXT(octets, i, taille, c);
        if (c >= 0 && est_alphanumerique(static_cast<char32_t>(c))) {
            if (debut < 0) debut = avant;
            fin = i;
        }
    }
    if (debut < 0) return {};
    return minuscules(mot.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(fin - debut)));
}

}  // namespace

std::vector<std::uint8_t> octets_wav_dictee(std::span<const float> echantillons) {
    const auto donnees = static_cast<std::uint32_t>(echantillons.size() * 2);
    std::vector<std::uint8_t> o;
    o.reserve(44 + echantillons.size() * 2);
    poser_texte(o, "RIFF");
    poser_u32(o, donnees + 36);
    poser_texte(o, "WAVE");
    poser_texte(o, "fmt ");
    poser_u32(o, 16);
    poser_u16(o, 1);
    poser_u16(o, 1);
    poser_u32(o, frequence_reconnaissance);
    poser_u32(o, frequence_reconnaissance * 2);
    poser_u16(o, 2);
    poser_u16(o, 16);
    poser_texte(o, "data");
    poser_u32(o, donnees);
    for (const float x : echantillons) {
        // NaN compares false both ways and stays NaN through clamp; it is silence.
        const float borne = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
        poser_u16(o, static_cast<std::uint16_t>(static_cast<std::int16_t>(borne * 32767.0f)));
    }
    return o;
}

void ecrire_wav_dictee(const fs::path& chemin, std::span<const float> echantillons) {
    const std::vector<std::uint8_t> octets = octets_wav_dictee(echantillons);
    if (::unlink(chemin.c_str()) != 0 && errno != ENOENT) throw Erreur::systeme("écriture du son dicté", errno);
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw Erreur::systeme("écriture du son dicté", errno);
    std::size_t ecrits = 0;
    while (ecrits < octets.size()) {
        const ssize_t n = ::write(fd, octets.data() + ecrits, octets.size() - ecrits);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int numero = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw Erreur::systeme("écriture du son dicté", numero);
        }
        ecrits += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw Erreur::systeme("écriture du son dicté", errno);
}

std::uint32_t contexte_audio(std::optional<std::uint64_t> longueur) {
    if (!longueur) return 0;
    const std::uint64_t echantillons = echantillons_wav(*longueur);
    const std::uint64_t trames = (echantillons * 50 + frequence_reconnaissance - 1) / frequence_reconnaissance;
    const std::uint64_t n = (trames + 50 + 63) / 64 * 64;
    if (n >= 1500) return 0;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(n, 384));
}

std::vector<std::string> arguments_whisper(const fs::path& modele, const fs::path& wav, unsigned fils,
                                           std::uint32_t contexte, std::string_view invite) {
    return {"-m", modele.string(), "-f", wav.string(), "-l", "fr", "-nt", "-np",
            "-t", std::to_string(fils), "-ac", std::to_string(contexte), "--prompt", std::string(invite)};
}

unsigned fils_whisper() {
    cpu_set_t ensemble;
    CPU_ZERO(&ensemble);
    if (::sched_getaffinity(0, sizeof ensemble, &ensemble) != 0) return 4;
    const int n = CPU_COUNT(&ensemble);
    if (n <= 0) return 4;
    return static_cast<unsigned>(std::min(n, 8));
}

std::chrono::milliseconds delai_whisper(std::optional<std::uint64_t> longueur) {
    const std::uint64_t echantillons = longueur ? echantillons_wav(*longueur) : 0;
    return std::chrono::milliseconds(60'000 + echantillons * 4'000 / frequence_reconnaissance);
}

std::string lancer_whisper(const fs::path& racine, const fs::path& donnees, const fs::path& wav,
                           std::string_view invite, std::uint32_t contexte) {
    return lancer_whisper(racine, donnees, wav, invite, contexte, delai_whisper(longueur_fichier(wav)));
}

std::string lancer_whisper(const fs::path& racine, const fs::path& donnees, const fs::path& wav,
                           std::string_view invite, std::uint32_t contexte, std::chrono::milliseconds delai) {
    const auto programme = chercher_whisper(racine);
    if (!programme) throw Erreur("whisper-cli est introuvable dans outils/whisper.");
    const auto modele = choisir_modele_dictee(donnees);
    if (!modele) throw Erreur("Aucun modèle de dictée dans donnees/modeles.");
    LimitesProgramme limites;
    limites.delai = delai;
    limites.erreurs_max = 64 * 1024;  // only its last lines are told
    limites.sortie_max = sortie_max_whisper;
    SortieProgramme fin;
    try {
        fin = executer_programme(programme->string(), arguments_whisper(*modele, wav, fils_whisper(), contexte, invite),
                                 {}, limites);
    } catch (const Erreur& e) {
        throw e.avec_contexte("impossible de lancer " + programme->string());
    }
    if (fin.expire) throw Erreur("La transcription a échoué : délai dépassé");
    if (fin.trop_long) throw Erreur("La transcription a échoué : sortie trop longue");
    if (fin.statut != 0) throw Erreur("La transcription a échoué : " + fin_erreurs(fin.erreurs));
    return utf8_avec_remplacement(fin.sortie);
}

std::string transcrire_wav(const fs::path& racine, const fs::path& donnees, const fs::path& wav,
                           std::string_view invite) {
    return transcrire_wav(racine, donnees, wav, invite, delai_whisper(longueur_fichier(wav)));
}

std::string transcrire_wav(const fs::path& racine, const fs::path& donnees, const fs::path& wav,
                           std::string_view invite, std::chrono::milliseconds delai) {
    const std::uint32_t contexte = contexte_audio(longueur_fichier(wav));
    const std::string texte = joindre_lignes_whisper(lancer_whisper(racine, donnees, wav, invite, contexte, delai));
    std::string filtre = filtrer_repetitions(texte);
    if (contexte != 0 && mots(filtre).size() != mots(texte).size())
        return filtrer_repetitions(joindre_lignes_whisper(lancer_whisper(racine, donnees, wav, invite, 0, delai)));
    return filtre;
}

std::vector<std::string> lignes_utiles_whisper(std::string_view sortie) {
    std::vector<std::string> utiles;
    for (const std::string_view brute : lignes_du_texte(sortie)) {
        std::string ligne = rogner_blancs(brute);
        if (ligne.empty()) continue;
        if ((ligne.front() == '(' && ligne.back() == ')') || (ligne.front() == '[' && ligne.back() == ']')) continue;
        const std::string basse = minuscules(ligne);
        if (basse.find(site_sous_titres) != std::string::npos || basse.find("sous-titr") != std::string::npos)
            continue;
        utiles.push_back(std::move(ligne));
    }
    return utiles;
}

std::string joindre_lignes_whisper(std::string_view sortie) { return joindre(lignes_utiles_whisper(sortie), " "); }

std::string filtrer_repetitions(std::string_view texte) {
    const std::vector<std::string_view> liste = mots(texte);
    std::vector<std::string> cles;
    cles.reserve(liste.size());
    for (const auto m : liste) cles.push_back(cle_mot(m));
    const std::size_t n = liste.size();
    std::vector<std::string> gardes;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t reste = n - i;
        std::size_t trouve_k = 0, trouve_c = 0;
        for (std::size_t k = 1; reste >= 2 && k <= reste / 2; ++k) {
            std::size_t c = 1;
            while (i + (c + 1) * k <= n &&
                   std::equal(cles.begin() + static_cast<std::ptrdiff_t>(i),
                              cles.begin() + static_cast<std::ptrdiff_t>(i + k),
                              cles.begin() + static_cast<std::ptrdiff_t>(i + c * k)))
                ++c;
            if (c >= (k <= 3 ? 3u : 2u)) {
                trouve_k = k;
                trouve_c = c;
                break;
            }
        }
        if (trouve_k == 0) {
            gardes.emplace_back(liste[i]);
            ++i;
            continue;
        }
        if (i == 0 && trouve_k <= 2 && trouve_k * trouve_c == n) return {};
        for (std::size_t j = i; j < i + trouve_k; ++j) gardes.emplace_back(liste[j]);
        i += trouve_k * trouve_c;
    }
    return joindre(gardes, " ");
}

std::vector<float> reechantillonner(std::span<const float> echantillons, std::uint32_t source, std::uint32_t cible) {
    if (source == cible || echantillons.empty()) return {echantillons.begin(), echantillons.end()};
    if (source == 0 || cible == 0) return {};
    const std::size_t n = echantillons.size();
    const double rapport = static_cast<double>(source) / static_cast<double>(cible);
    const auto longueur = static_cast<std::size_t>(std::floor(static_cast<double>(n) / rapport));
    std::vector<float> sortie(longueur);
    if (rapport <= 1.0) {
        for (std::size_t i = 0; i < longueur; ++i) {
            const double p = rapport * static_cast<double>(i);
            const auto j = std::min(static_cast<std::size_t>(std::floor(p)), n - 1);
            const double t = p - static_cast<double>(j);
            const double a = echantillons[j], b = echantillons[std::min(j + 1, n - 1)];
            sortie[i] = static_cast<float>((1.0 - t) * a + t * b);
        }
        return sortie;
    }
    for (std::size_t i = 0; i < longueur; ++i) {
        const auto debut = std::min(static_cast<std::size_t>(std::floor(rapport * static_cast<double>(i))), n);
        const auto suivant = std::min(static_cast<std::size_t>(std::floor(rapport * static_cast<double>(i + 1))), n);
        const std::size_t fin = std::min(std::max(suivant, debut + 1), n);
        double somme = 0.0;
        for (std::size_t j = debut; j < fin; ++j) somme += echantillons[j];
        sortie[i] = fin > debut ? static_cast<float>(somme / static_cast<double>(fin - debut)) : 0.0f;
    }
    return sortie;
}

}  // namespace tarvik::parole
