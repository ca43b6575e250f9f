// Reading, checking and applying the allocation profile, and its result file.
#include "app/dotation/dotation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "app/packs/etat_packs.h"
#include "app/packs/telechargement_pack.h"
#include "app/packs/vue_catalogue.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/canal_prive.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/territoire.h"

namespace tarvik::app {

namespace {

constexpr const char* phrase_mode_dedie = "Le mode dédié n'existe que sur les terminaux Android.";

std::string texte_de(const nlohmann::json& objet, const char* cle) {
    const auto it = objet.find(cle);
    if (it == objet.end()) return {};
    if (!it->is_string()) throw Erreur(std::string("« ") + cle + " » doit être un texte");
    return it->get<std::string>();
}

std::vector<std::string> liste_de(const nlohmann::json& objet, const char* cle) {
    const auto it = objet.find(cle);
    if (it == objet.end()) return {};
    const Erreur mauvaise(std::string("« ") + cle + " » doit être une liste de textes");
    if (!it->is_array()) throw mauvaise;
    std::vector<std::string> liste;
    for (const auto& element : *it) {
        if (!element.is_string()) throw mauvaise;
        liste.push_back(element.get<std::string>());
    }
    return liste;
}

// A profile is trusted only when nobody but the running user can have
// written it: it may re-key the household's radio channel.
void verifier_confiance(const struct stat& info) {
    const char* raison = nullptr;
    if (!S_ISREG(info.st_mode))
        raison = "« dotation.json » n'est pas un fichier ordinaire";
    else if (info.st_uid != ::geteuid())
        raison = "« dotation.json » appartient à un autre utilisateur";
    else if (info.st_mode & (S_IWGRP | S_IWOTH))
        raison = "« dotation.json » peut être modifié par d'autres utilisateurs";
    if (raison) throw Erreur(raison).avec_contexte("dotation refusée");
}

// Steps of `dotation` that `services` cannot carry out, as the one sentence
// of the result; none when the whole profile can be applied. This is where
// a profile is kept back rather than applied in part.
std::optional<std::string> etapes_impossibles(const Dotation& dotation, const ServicesDotation& services) {
    const bool canal = !est_blanc(dotation.canal) &&
                       !(services.appliquer_lien_canal && services.regler_prereglage_radio &&
                         services.decrire_canal_prive);
    const bool packs = !dotation.packs.empty() && !(services.pack_installe && services.installer_pack);
    if (!canal && !packs) return std::nullopt;
    const std::string quoi = canal && packs ? "rejoindre le canal privé ni installer les packs"
                             : canal        ? "rejoindre le canal privé"
                                            : "installer les packs";
    return "Cette version ne sait pas encore " + quoi +
           " de la dotation : rien n'en est appliqué et « dotation.json » est gardé pour une version qui le pourra.";
}

// The profile is spent: it holds the holder's name and the channel link.
void retirer_dotation(const fs::path& chemin) {
    try {
        effacer_fichier_sur(chemin);
    } catch (const Erreur&) {
    }
}

// The one-line result of a profile that was not applied.
void ecrire_echec(const fs::path& donnees, const Erreur& erreur) {
    ResultatDotation resultat;
    resultat.erreurs.push_back(erreur.what());
    resultat.termine = true;
    ecrire_resultat_dotation(donnees, resultat);
}

void joindre_canal(const std::string& lien, const ServicesDotation& services, ResultatDotation& resultat) {
    try {
        services.appliquer_lien_canal(lien);
        services.regler_prereglage_radio(lien);
        const std::optional<CanalPrive> canal = services.decrire_canal_prive();
        resultat.canal = canal ? canal->nom + " (" + canal->empreinte + ")" : std::string();
    } catch (const std::exception& e) {
        resultat.canal.reset();
        resultat.erreurs.push_back(std::string("canal privé : ") + e.what());
    }
}

void regler_indicatif(const std::string& indicatif, EtatParametres& parametres, ResultatDotation& resultat) {
    try {
        Parametres nouveaux = parametres_courants(parametres);
        nouveaux.messagerie.indicatif = indicatif;
        enregistrer_reglages(parametres, std::move(nouveaux));
        resultat.indicatif = indicatif;
    } catch (const std::exception& e) {
        resultat.erreurs.push_back(std::string("indicatif : ") + e.what());
    }
}

void installer_packs(const Dotation& dotation, const ContexteDotation& contexte, ResultatDotation& resultat) {
    std::optional<foyer::Territoire> territoire;
    std::optional<Erreur> sans_territoire;
    try {
        std::lock_guard garde(contexte.foyer->verrou);
        territoire = foyer::territoire_du_foyer(contexte.foyer->connexion);
    } catch (const Erreur& e) {
        sans_territoire = e;
    }
    const std::optional<std::string> serveur =
        est_blanc(dotation.serveur_packs) ? std::nullopt : std::optional(dotation.serveur_packs);

    for (const std::string& pack : dotation.packs) {
        resultat.telechargements.push_back({pack, {}});
        const auto etat = [&resultat]() -> std::string& { return resultat.telechargements.back().etat; };
        try {
            if (sans_territoire) throw *sans_territoire;
            const bool deja = contexte.services.pack_installe(pack, *territoire);
            etat() = deja ? "déjà installé" : "en cours";
            ecrire_resultat_dotation(contexte.donnees, resultat);
            if (deja) continue;
            const InstallationPack installe = contexte.services.installer_pack(pack, serveur);
            etat() = "installé : " + std::to_string(installe.fichiers) + " fichier(s), " +
                     std::to_string(installe.octets) + " octets";
        } catch (const std::exception& e) {
            etat() = std::string("échec : ") + e.what();
        }
        ecrire_resultat_dotation(contexte.donnees, resultat);
    }
}

}  // namespace

Dotation dotation_depuis_texte(std::string_view texte) {
    const nlohmann::json json = lire_json_strict(texte);
    if (!json.is_object()) throw Erreur("la dotation doit être un objet JSON");
    Dotation dotation;
    dotation.titulaire = texte_de(json, "titulaire");
    dotation.canal = texte_de(json, "canal");
    dotation.indicatif = texte_de(json, "indicatif");
    dotation.packs = liste_de(json, "packs");
    dotation.serveur_packs = texte_de(json, "serveur_packs");
    if (const auto it = json.find("mode_dedie"); it != json.end() && !it->is_null()) {
        if (!it->is_boolean()) throw Erreur("« mode_dedie » doit être vrai ou faux");
        dotation.mode_dedie = it->get<bool>();
    }
    return dotation;
}

std::string texte_resultat_dotation(const ResultatDotation& resultat) {
    using Json = nlohmann::ordered_json;
    Json telechargements = Json::array();
    for (const auto& t : resultat.telechargements) telechargements.push_back(Json{{"pack", t.pack}, {"etat", t.etat}});
    Json json;
    json["titulaire"] = resultat.titulaire;
    json["canal"] = resultat.canal ? Json(*resultat.canal) : Json(nullptr);
    json["indicatif"] = resultat.indicatif;
    json["mode_dedie"] = resultat.mode_dedie ? Json(*resultat.mode_dedie) : Json(nullptr);
    json["telechargements"] = std::move(telechargements);
    json["erreurs"] = Json(resultat.erreurs);
    json["termine"] = resultat.termine;
    // A system message with stray bytes must not cost the whole report.
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

void ecrire_resultat_dotation(const fs::path& donnees, const ResultatDotation& resultat) noexcept {
    try {
        ecrire_fichier_protege(donnees / nom_resultat_dotation, octets_de(texte_resultat_dotation(resultat)));
    } catch (const std::exception&) {
    }
}

ServicesDotation services_dotation(const Etats& etats, std::shared_ptr<PontInterface> pont) {
    ServicesDotation services;
    const auto canal = etats.chercher<EtatCanalPrive>();
    const auto reglages = etats.chercher<EtatParametres>();
    if (canal && reglages) {
        // A profile may carry a channel for either band: it is the holder's.
        services.appliquer_lien_canal = [canal](const std::string& lien) {
            appliquer_lien_canal(*canal, lien, RegionAttendue::libre);
        };
        services.regler_prereglage_radio = [reglages](const std::string& lien) {
            regler_prereglage_radio(radio::meshtastic::lire_lien_canal(lien).preset, *reglages);
        };
        services.decrire_canal_prive = [canal]() -> std::optional<CanalPrive> {
            const auto courant = canal_courant(*canal);
            if (!courant) return std::nullopt;
            return CanalPrive{courant->nom, empreinte_cle(courant->cle)};
        };
    }
    const auto packs = etats.chercher<EtatPacks>();
    if (!packs) return services;
    services.pack_installe = [packs](const std::string& id, foyer::Territoire territoire) {
        const Pack* pack = chercher_pack(packs->catalogue.packs, id);
        return pack && pack_du_territoire(*pack, foyer::code_territoire(territoire)) && pack_installe(*packs, *pack);
    };
    const auto parametres = etats.chercher<EtatParametres>();
    const auto foyer = etats.chercher<foyer::EtatFoyer>();
    if (!parametres || !foyer) return services;
    services.installer_pack = [packs, parametres, foyer, telechargement = services_telechargement(etats, std::move(pont))](
                                  const std::string& id, const std::optional<std::string>& serveur) {
        const std::string adresse = serveur ? *serveur : parametres_courants(*parametres).packs.adresse;
        const Installation i = telecharger_pack(*packs, id, adresse, code_territoire_foyer(*foyer), telechargement);
        return InstallationPack{i.fichiers, i.octets};
    };
    return services;
}

ContexteDotation contexte_dotation(const Etats& etats, fs::path donnees, std::shared_ptr<PontInterface> pont) {
    ContexteDotation contexte{std::move(donnees), etats.chercher<EtatParametres>(), etats.chercher<foyer::EtatFoyer>(),
                              services_dotation(etats, std::move(pont))};
    if (!contexte.parametres || !contexte.foyer) throw Erreur("dotation : états des réglages ou du foyer absents");
    return contexte;
}

bool dotation_en_attente(const fs::path& donnees) {
    struct stat info {};
    return ::stat((donnees / nom_fichier_dotation).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void lire_dotation(const ContexteDotation& contexte) {
    const fs::path chemin = contexte.donnees / nom_fichier_dotation;
    Dotation dotation;
    try {
        // A read that fails (a transient error too) keeps the file for the next start.
        const Octets octets = lire_fichier_controle(chemin, verifier_confiance, "lecture de la dotation");
        try {
            dotation = dotation_depuis_texte(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
        } catch (const Erreur& e) {
            retirer_dotation(chemin);  // it would fail the same way at every start
            throw e.avec_contexte("dotation illisible");
        }
        if (auto impossible = etapes_impossibles(dotation, contexte.services)) throw Erreur(std::move(*impossible));
    } catch (const Erreur& e) {
        ecrire_echec(contexte.donnees, e);
        return;
    }
    // Removed before it is applied, so that a profile failing half-way is not applied twice.
    retirer_dotation(chemin);
    appliquer_dotation(dotation, contexte);
}

void appliquer_dotation(const Dotation& dotation, const ContexteDotation& contexte) {
    ResultatDotation resultat;
    resultat.titulaire = dotation.titulaire;
    if (const std::string lien = rogner_blancs(dotation.canal); !lien.empty())
        joindre_canal(lien, contexte.services, resultat);
    if (const std::string indicatif = rogner_blancs(dotation.indicatif); !indicatif.empty())
        regler_indicatif(indicatif, *contexte.parametres, resultat);
    // The desktop has no dedicated mode: the request is only answered.
    if (dotation.mode_dedie) resultat.mode_dedie = std::string("non activé : ") + phrase_mode_dedie;
    ecrire_resultat_dotation(contexte.donnees, resultat);

    if (!dotation.packs.empty()) installer_packs(dotation, contexte, resultat);
    resultat.termine = true;
    ecrire_resultat_dotation(contexte.donnees, resultat);
}

}  // namespace tarvik::app
