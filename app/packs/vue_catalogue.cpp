// The packs of a territory with their state on this device, as JSON.
#include "app/packs/vue_catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>
#include <system_error>

#include "app/stockage/stockage.h"
#include "moteur/carte/itineraires.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;

bool existe(const fs::path& chemin) {
    std::error_code ec;
    return fs::exists(fs::status(chemin, ec));
}

bool installe_sans_boucle(const Catalogue& catalogue, const LieuxDonnees& lieux, const Pack& pack,
                          std::vector<const Pack*>& chemin) {
    if (pack.inclut.empty())
        return !pack.temoins.empty() && std::all_of(pack.temoins.begin(), pack.temoins.end(), [&](const std::string& t) {
                   return lieux.chemin_present(t);
               });
    // A bundle met again on its own way down would never finish.
    if (std::find(chemin.begin(), chemin.end(), &pack) != chemin.end()) return false;
    chemin.push_back(&pack);
    bool tous = true;
    for (const std::string& id : pack.inclut) {
        const Pack* membre = chercher_pack(catalogue.packs, id);
        if (!membre || membre->bientot || membre->fonction) continue;
        if (!installe_sans_boucle(catalogue, lieux, *membre, chemin)) {
            tous = false;
            break;
        }
    }
    chemin.pop_back();
    return tous;
}

ordered_json textes(const std::vector<std::string>& liste) { return ordered_json(liste); }

}  // namespace

LieuxDonnees::LieuxDonnees(const fs::path& donnees) : donnees_(donnees) {
    if (auto carte = lire_stockage(donnees)) carte_ = fs::path(*carte) / "donnees";
}

bool LieuxDonnees::chemin_present(std::string_view relatif) const {
    const fs::path chemin(relatif);
    return existe(donnees_ / chemin) || (carte_ && existe(*carte_ / chemin));
}

bool pack_installe(const Catalogue& catalogue, const LieuxDonnees& lieux, const Pack& pack) {
    std::vector<const Pack*> chemin;
    return installe_sans_boucle(catalogue, lieux, pack, chemin);
}

bool pack_installe(const EtatPacks& etat, const Pack& pack) {
    return pack_installe(etat.catalogue, LieuxDonnees(etat.chemins.donnees), pack);
}

fs::path dossier_telechargements(const EtatPacks& etat, const Pack& pack) {
    fs::path donnees = etat.chemins.donnees;
    try {
        donnees = dossier_packs(etat.chemins, pack.gratuit).donnees;
    } catch (const std::exception&) {
        // An absent card: the internal data folder.
    }
    return donnees / "telechargements" / pack.id;
}

namespace {

// Links are followed; a folder met again on the way (a link to one of its
// parents) is counted once.
std::uint64_t taille_sous(const fs::path& chemin, std::set<std::pair<dev_t, ino_t>>& vus) {
    struct stat st{};
    if (::stat(chemin.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
    if (!vus.emplace(st.st_dev, st.st_ino).second) return 0;
    std::uint64_t total = 0;
    std::error_code ec;
    fs::directory_iterator it(chemin, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) total += taille_sous(it->path(), vus);
    return total;
}

}  // namespace

std::uint64_t taille_dossier(const fs::path& chemin) {
    std::set<std::pair<dev_t, ino_t>> vus;
    return taille_sous(chemin, vus);
}

std::vector<std::string> zones_a_mettre_a_jour(const fs::path& donnees) {
    std::vector<std::string> temoins;
    if (const auto tuiles = carte::dossier_tuiles_itineraires(donnees))
        for (const std::string& zone : carte::zones_perimees(tuiles->parent_path() / "zones"))
            temoins.push_back(carte::temoin_zone_itineraires(zone));
    return temoins;
}

std::vector<VuePack> etat_donnees_installees(const EtatPacks& etat, std::string_view territoire,
                                             const std::optional<std::string>& en_cours,
                                             const std::vector<std::string>& zones_perimees) {
    const LieuxDonnees lieux(etat.chemins.donnees);
    std::vector<VuePack> vues;
    for (const Pack& pack : etat.catalogue.packs) {
        if (!pack_du_territoire(pack, territoire)) continue;
        VuePack v;
        v.pack = &pack;
        v.installe = pack_installe(etat.catalogue, lieux, pack);
        v.en_cours = en_cours == pack.id;
        const fs::path dossier = dossier_telechargements(etat, pack);
        v.telecharge = taille_dossier(dossier);
        v.libre = octets_libres(dossier);
        v.a_mettre_a_jour = std::any_of(pack.temoins.begin(), pack.temoins.end(), [&](const std::string& t) {
            return std::find(zones_perimees.begin(), zones_perimees.end(), t) != zones_perimees.end();
        });
        v.incomplet = v.installe && std::any_of(pack.complements.begin(), pack.complements.end(),
                                                [&](const std::string& c) { return !lieux.chemin_present(c); });
        vues.push_back(v);
    }
    return vues;
}

ordered_json serialiser_vue_pack(const VuePack& vue) {
    const Pack& p = *vue.pack;
    ordered_json o;
    o["id"] = p.id;
    o["nom"] = p.nom;
    o["categorie"] = p.categorie;
    o["resume"] = p.resume;
    o["contenu"] = textes(p.contenu);
    o["octets"] = p.octets;
    o["gratuit"] = p.gratuit;
    o["temoins"] = textes(p.temoins);
    o["complements"] = textes(p.complements);
    o["inclut"] = textes(p.inclut);
    o["avec"] = textes(p.avec);
    o["fonction"] = p.fonction;
    o["memoire_min_go"] = p.memoire_min_go ? ordered_json(*p.memoire_min_go) : ordered_json(nullptr);
    o["bientot"] = p.bientot;
    o["composant"] = p.composant;
    o["retire"] = p.retire;
    o["themes"] = textes(p.themes);
    if (p.territoire) o["territoire"] = *p.territoire;
    if (!p.aussi.empty()) o["aussi"] = textes(p.aussi);
    o["installe"] = vue.installe;
    o["en_cours"] = vue.en_cours;
    o["telecharge"] = vue.telecharge;
    o["libre"] = vue.libre ? ordered_json(*vue.libre) : ordered_json(nullptr);
    o["a_mettre_a_jour"] = vue.a_mettre_a_jour;
    o["incomplet"] = vue.incomplet;
    return o;
}

ordered_json serialiser_terminal(const Terminal& t) {
    ordered_json liens = ordered_json::array();
    for (const LienFabricant& l : t.liens) {
        ordered_json lien;
        lien["libelle"] = l.libelle;
        lien["adresse"] = l.adresse;
        liens.push_back(std::move(lien));
    }
    ordered_json o;
    o["id"] = t.id;
    o["nom"] = t.nom;
    o["resume"] = t.resume;
    o["contenu"] = textes(t.contenu);
    o["liens"] = std::move(liens);
    if (t.territoire) o["territoire"] = *t.territoire;
    return o;
}

ordered_json vue_catalogue(EtatPacks& etat, std::string_view territoire) {
    const std::optional<std::string> en_cours = etat.pack_en_cours();
    ordered_json packs = ordered_json::array();
    for (const VuePack& v :
         etat_donnees_installees(etat, territoire, en_cours, zones_a_mettre_a_jour(etat.chemins.donnees)))
        packs.push_back(serialiser_vue_pack(v));
    ordered_json terminaux = ordered_json::array();
    for (const Terminal& t : etat.catalogue.terminaux) terminaux.push_back(serialiser_terminal(t));
    ordered_json reponse;
    reponse["serveur"] = serveur_pour_territoire(etat.catalogue, territoire);
    reponse["packs"] = std::move(packs);
    reponse["terminaux"] = std::move(terminaux);
    return reponse;
}

}  // namespace tarvik::app
