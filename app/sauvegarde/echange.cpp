#include "app/sauvegarde/echange.h"

#include <sys/stat.h>

#include <exception>
#include <set>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/sauvegarde/sauvegarde.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::app {

namespace ch = tarvik::chiffrement;

void (*point_de_panne)(const fs::path& chemin) = nullptr;

namespace {

bool existe(const fs::path& p) {
    struct stat info {};
    return ::lstat(p.c_str(), &info) == 0;
}

void etape(const fs::path& p) {
    if (point_de_panne) point_de_panne(p);
}

void renommer(const fs::path& de, const fs::path& vers) {
    etape(de);
    std::error_code ec;
    fs::rename(de, vers, ec);
    if (ec) throw Erreur::systeme("renommage de " + de.string(), ec.value());
}

void effacer(const fs::path& p) {
    if (!existe(p)) return;
    etape(p);
    effacer_fichier_sur(p);
}

void synchroniser(const std::vector<Remplacement>& plan) {
    std::set<fs::path> dossiers;
    for (const Remplacement& r : plan) dossiers.insert(r.cible.parent_path());
    for (const fs::path& d : dossiers) synchroniser_dossier(d);
}

fs::path journal(const fs::path& base) { return fs::path(base.string() + "-journal"); }

// Paths in the marker are relative to the data folder, their bytes kept
// whatever they are: every byte outside printable ASCII, and "%", as %XX.
std::string encoder(const std::string& octets) {
    static const char chiffres[] = "0123456789ABCDEF";
    std::string sortie;
    for (unsigned char c : octets) {
        if (c >= 0x20 && c < 0x7F && c != '%') sortie += static_cast<char>(c);
        else sortie += {'%', chiffres[c >> 4], chiffres[c & 15]};
    }
    return sortie;
}

std::string decoder(const std::string& texte) {
    const auto valeur = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw Erreur("chemin mal codé : " + texte);
    };
    std::string sortie;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] != '%') {
            sortie += texte[i];
            continue;
        }
        if (i + 2 >= texte.size()) throw Erreur("chemin mal codé : " + texte);
        sortie += static_cast<char>(valeur(texte[i + 1]) * 16 + valeur(texte[i + 2]));
        i += 2;
    }
    return sortie;
}

struct Marque {
    std::string etape;
    std::vector<Remplacement> plan;
};

void ecrire_marque(const fs::path& donnees, const std::string& etape_echange, const std::vector<Remplacement>& plan) {
    nlohmann::ordered_json cibles = nlohmann::ordered_json::array();
    for (const Remplacement& r : plan)
        cibles.push_back({{"chemin", encoder(r.cible.lexically_relative(donnees).string())},
                          {"preparee", r.preparee.has_value()},
                          {"ecartee", r.ecartee},
                          {"base", r.base}});
    const nlohmann::ordered_json j{{"etape", etape_echange}, {"cibles", std::move(cibles)}};
    const fs::path marque = chemin_marque_restauration(donnees);
    etape(marque);
    ecrire_fichier_atomique(marque, octets_de(j.dump()));
}

Marque lire_marque(const fs::path& donnees) {
    const fs::path marque = chemin_marque_restauration(donnees);
    const Octets octets = lire_fichier(marque);
    try {
        const auto j = nlohmann::json::parse(octets.begin(), octets.end());
        Marque m{j.at("etape").get<std::string>(), {}};
        if (m.etape != "echange" && m.etape != "retour" && m.etape != "fin") throw Erreur("étape inconnue : " + m.etape);
        for (const auto& c : j.at("cibles")) {
            const fs::path relatif = decoder(c.at("chemin").get<std::string>());
            if (relatif.empty() || relatif.is_absolute() || relatif.lexically_normal() != relatif ||
                relatif.string().starts_with(".."))
                throw Erreur("cible hors du dossier : " + relatif.string());
            Remplacement r{donnees / relatif, std::nullopt, c.at("base").get<bool>(), c.at("ecartee").get<bool>()};
            if (c.at("preparee").get<bool>()) r.preparee = ch::chemin_suffixe(r.cible, "restauration");
            m.plan.push_back(std::move(r));
        }
        return m;
    } catch (const Erreur& e) {
        throw e.avec_contexte(marque.string() + " illisible");
    } catch (const nlohmann::json::exception&) {
        throw Erreur(marque.string() + " illisible");
    }
}

void retirer_marque(const fs::path& donnees) {
    effacer(chemin_marque_restauration(donnees));
    synchroniser_dossier(donnees);
}

// Every prepared file is still somewhere the swap can finish from: beside
// its target, or already over it (the old one then set aside).
bool tout_present(const std::vector<Remplacement>& plan) {
    for (const Remplacement& r : plan)
        if (r.preparee && !existe(*r.preparee) && !(existe(r.cible) && (!r.ecartee || existe(chemin_ecarte(r.cible)))))
            return false;
    return true;
}

// Sets aside what is still in place, then moves what is still prepared.
void avancer(const std::vector<Remplacement>& plan) {
    for (const Remplacement& r : plan) {
        if (!r.ecartee || existe(chemin_ecarte(r.cible))) continue;
        if (r.base) effacer(journal(r.cible));
        if (existe(r.cible)) renommer(r.cible, chemin_ecarte(r.cible));
    }
    for (const Remplacement& r : plan)
        if (r.preparee && existe(*r.preparee)) renommer(*r.preparee, r.cible);
    synchroniser(plan);
}

// From whatever point the swap reached: the old files go back, the restored
// and prepared ones are erased. Each target is tried; the first failure
// (an old file nowhere, a rename refused) is thrown at the end and keeps
// the marker.
void reculer(const fs::path& donnees, const std::vector<Remplacement>& plan) {
    ecrire_marque(donnees, "retour", plan);
    std::exception_ptr echec;
    for (auto r = plan.rbegin(); r != plan.rend(); ++r) {
        try {
            const fs::path ecarte = chemin_ecarte(r->cible);
            if (r->ecartee) {
                if (existe(ecarte)) renommer(ecarte, r->cible);
                else if (!existe(r->cible))
                    throw Erreur(r->cible.string() + " et " + ecarte.string() + " manquent tous deux");
            } else if (r->preparee) {
                // No old file existed: what stands there is the restored one.
                effacer(r->cible);
            }
            if (r->preparee) effacer(*r->preparee);
        } catch (const std::exception&) {
            if (!echec) echec = std::current_exception();
        }
    }
    if (echec) std::rethrow_exception(echec);
    synchroniser(plan);
    retirer_marque(donnees);
}

// Old files are erased (a failure keeps the marker, so the next start tries
// again); the marker goes only when none is left.
void finir(const fs::path& donnees, const std::vector<Remplacement>& plan) {
    bool tout = true;
    for (const Remplacement& r : plan) {
        if (!r.ecartee) continue;
        try {
            effacer(chemin_ecarte(r.cible));
        } catch (const std::exception&) {
            tout = false;
        }
    }
    if (tout) retirer_marque(donnees);
}

// Without a marker no swap is under way: the side files are what a finished
// or an abandoned restore left. An old file whose target is missing goes
// back rather than leave a gap.
void nettoyer(const fs::path& donnees) {
    const std::string ecarte = ".remplacee";
    const std::vector<std::string> preparations{".restauration", ".restauration.provisoire", ".restauration.recue"};
    std::set<fs::path> cibles{donnees / "foyer/foyer.sqlite", bibliotheque::chemin_index_personnel(donnees)};
    for (const std::string& relatif : fichiers_sauvegardes()) cibles.insert(donnees / relatif);
    std::error_code ec;
    for (fs::directory_iterator it(donnees / "import-personnel", ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        for (const std::string& s : preparations)
            if (nom.ends_with(s)) cibles.insert(it->path().parent_path() / nom.substr(0, nom.size() - s.size()));
        if (nom.ends_with(ecarte)) cibles.insert(it->path().parent_path() / nom.substr(0, nom.size() - ecarte.size()));
    }
    const auto sans_echec = [](const fs::path& p) {
        try {
            effacer(p);
        } catch (const std::exception&) {
        }
    };
    for (const fs::path& cible : cibles) {
        const fs::path ancien = chemin_ecarte(cible);
        if (existe(ancien)) {
            if (existe(cible)) sans_echec(ancien);
            else {
                renommer(ancien, cible);
                synchroniser_dossier(cible.parent_path());
            }
        }
        for (const std::string& s : preparations) sans_echec(fs::path(cible.string() + s));
        sans_echec(journal(ch::chemin_suffixe(cible, "restauration")));
    }
}

}  // namespace

fs::path chemin_marque_restauration(const fs::path& donnees) { return donnees / "restauration.json"; }
fs::path chemin_ecarte(const fs::path& cible) { return ch::chemin_suffixe(cible, "remplacee"); }

void echanger(const fs::path& donnees, std::vector<Remplacement>& plan) {
    try {
        // A side file already there would be taken for the old target.
        for (Remplacement& r : plan) {
            if (existe(chemin_ecarte(r.cible)))
                throw Erreur(chemin_ecarte(r.cible).string() + " existe déjà").avec_contexte("mise en place de " +
                                                                                          r.cible.string());
            r.ecartee = existe(r.cible);
        }
        ecrire_marque(donnees, "echange", plan);
    } catch (...) {
        for (const Remplacement& r : plan)
            if (r.preparee) {
                try {
                    effacer(*r.preparee);
                } catch (const std::exception&) {
                }
            }
        throw;
    }
    const fs::path* courante = nullptr;
    try {
        for (const Remplacement& r : plan) {
            courante = &r.cible;
            if (r.base) effacer(journal(r.cible));
            if (r.ecartee) renommer(r.cible, chemin_ecarte(r.cible));
        }
        for (const Remplacement& r : plan) {
            courante = &r.cible;
            if (r.preparee) renommer(*r.preparee, r.cible);
        }
        synchroniser(plan);
    } catch (const Erreur& e) {
        annuler(donnees, plan);
        throw e.avec_contexte("mise en place de " + courante->string());
    }
}

void conclure(const fs::path& donnees, const std::vector<Remplacement>& plan) {
    try {
        ecrire_marque(donnees, "fin", plan);
    } catch (const std::exception&) {
        // Still "echange" with every restored file in place: the next start finishes it.
        return;
    }
    finir(donnees, plan);
}

bool annuler(const fs::path& donnees, const std::vector<Remplacement>& plan) {
    try {
        reculer(donnees, plan);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void reprendre_restauration(const fs::path& donnees) {
    if (existe(chemin_marque_restauration(donnees))) {
        const Marque m = lire_marque(donnees);
        if (m.etape == "echange" && tout_present(m.plan)) {
            avancer(m.plan);
            ecrire_marque(donnees, "fin", m.plan);
            finir(donnees, m.plan);
        } else if (m.etape == "fin") {
            finir(donnees, m.plan);
        } else {
            reculer(donnees, m.plan);
        }
        // An old file that could not be erased keeps the marker: the next start finishes.
        if (existe(chemin_marque_restauration(donnees))) return;
    }
    nettoyer(donnees);
}

}  // namespace tarvik::app
