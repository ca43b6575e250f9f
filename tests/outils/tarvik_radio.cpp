// tarvik-radio: the radio codecs from the shell, for tests and for looking
// at captured payloads. A test tool, never installed.
//
//   tarvik-radio message-encoder JSON | message-decoder HEX | empreinte ORIGINE HEX
//              | fragmenter HEX ID | reassembler | temps-antenne PRESET OCTETS
//              | temps-emission PRESET JSON
//              | vers-radio JSON | config-module ID | battement | admin-cle
//              | admin-canal JSON | admin-lora JSON | lora-neuve PRESET true|false
//              | depuis-radio HEX | trame HEX | trames | lien-lire TEXTE
//              | lien-ecrire JSON PREFIXE
//              | adresse-locale ADDR | constantes | groupe-foyer CLE | groupe-wifi CLE
//              | cles-foyer CLE HELLO_C HELLO_S | cle-wifi CLE ID
//              | trame-foyer-ecrire CLE COMPTEUR JSON | trame-foyer-lire CLE COMPTEUR HEX
//              | trame-wifi-encoder JSON | trame-wifi-decoder HEX | presence HEX
//              | numero-liaison TEXTE | tirer-numero | inviter PORT NUMERO CHARGE [--delai-ms N]
//              | trame-transfert-encoder JSON | trame-transfert-decoder HEX | empreinte-fichier PATH
//              | servir-transfert CLE NOEUD [--refuser NOEUD]... OFFRE=FICHIER...
//
// One JSON value per line on standard output; bytes as lower-case
// hexadecimal (read in either case). A failure prints the error's text as
// the last line and exits with 1; an unknown subcommand or bad arguments
// print the usage on standard error and exit with 2.
//
// reassembler reads lines "EMETTEUR MAINTENANT_MS HEX" on standard input into
// one receiver's store and answers each with {"message": HEX} once a message
// is whole, null while parts are missing, or {"erreur": TEXT}; it goes on
// after an error and exits with 0 at the end of its input.
//
// The module's client messages: vers-radio takes the packet fields under
// their Meshtastic names (payload in hex); admin-canal {nom, cle, passe} and
// admin-lora {lora, preset, us, passe} take bytes in hex, lora null when
// unknown; a PRESET is a number or long-fast, long-slow, medium-fast.
// depuis-radio prints {"variante": ..., then that form's fields}. trames
// cuts the raw bytes of standard input, read 1024 at a time, into one
// payload per line, then {"reste": HEX}.
//
// The household network: keys and hellos in hex; constantes prints each
// label and word by role, in hex. A household frame's COMPTEUR is the
// counter before it is increased, its JSON {"genre": "Sommaire" | "Lot" |
// "Fin" | "Erreur", "octets": HEX or "texte": TEXT}. A Wi-Fi frame's JSON
// has its kind's name as "genre" and its fields by name; Remise, Objets and
// Messages carry the codec's own JSON of messages and objects (a Remise's
// message may also be given as its bytes in hex; decoding bytes that are no
// message fails).
//
// Pairing: numero-liaison prints the password a typed number makes, in hex;
// tirer-numero draws a link number. inviter binds 127.0.0.1:PORT (0: any),
// prints {"port": N}, runs the inviting side with the number NUMERO and the
// payload CHARGE (hex) for N ms (600 000 unless told), then prints
// {"etat": ..., "nom": ...} or {"etat": "erreur", "message": ...}.
// A transfer frame's JSON has its kind's name as "genre" and its fields by
// name ("octets" of Donnees in hex; an offer {id, genre "Pack" | "Fichier",
// nom, version, octets, sha256, pour, le_ms}); decoding adds "debug", the
// frame's debug form. servir-transfert serves files on 127.0.0.1 under the
// group key CLE as node NOEUD: each OFFRE is a Fichier offer for every node
// holding the one FICHIER, asked for by its file name; the terminals given
// to --refuser are refused. It prints {"port": N} and serves until standard
// input closes.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "radio/file_envoi.h"
#include "radio/fragments.h"
#include "radio/meshtastic/client.h"
#include "radio/meshtastic/liens_canal.h"
#include "radio/meshtastic/trames.h"
#include "radio/messages.h"
#include "radio/reseau/appairage.h"
#include "radio/reseau/cles_groupe.h"
#include "radio/reseau/constantes.h"
#include "radio/reseau/session_foyer.h"
#include "radio/reseau/sockets.h"
#include "radio/reseau/trames_wifi.h"
#include "radio/reseau/transfert.h"
#include "radio/temps_antenne.h"

using namespace tarvik;
using namespace tarvik::radio;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* USAGE =
    "usage: tarvik-radio message-encoder JSON | message-decoder HEX | empreinte ORIGINE HEX\n"
    "       | fragmenter HEX ID | reassembler | temps-antenne PRESET OCTETS | temps-emission PRESET JSON\n"
    "       | vers-radio JSON | config-module ID | battement | admin-cle | admin-canal JSON | admin-lora JSON\n"
    "       | lora-neuve PRESET true|false | depuis-radio HEX | trame HEX | trames | lien-lire TEXTE\n"
    "       | lien-ecrire JSON PREFIXE | adresse-locale ADDR | constantes | groupe-foyer CLE | groupe-wifi CLE\n"
    "       | cles-foyer CLE HELLO_C HELLO_S | cle-wifi CLE ID | trame-foyer-ecrire CLE COMPTEUR JSON\n"
    "       | trame-foyer-lire CLE COMPTEUR HEX | trame-wifi-encoder JSON | trame-wifi-decoder HEX | presence HEX\n"
    "       | numero-liaison TEXTE | tirer-numero | inviter PORT NUMERO CHARGE [--delai-ms N]\n"
    "       | trame-transfert-encoder JSON | trame-transfert-decoder HEX | empreinte-fichier PATH\n"
    "       | servir-transfert CLE NOEUD [--refuser NOEUD]... OFFRE=FICHIER...\n";

struct MauvaisArguments {};

constexpr const char* noms_genres[] = {
    "Position", "Statut", "Sos", "Texte", "ObjetPartage", "Question", "Reponse", "Indicatif",
    "TexteDirect", "AccuseLecture", "TexteGroupe", "AccuseReception",
};
constexpr const char* noms_objets[] = {
    "Retrait", "Point", "Zone", "TrajetPartage", "PointDate", "Spot", "Contribution", "FicheFoyer",
};

void ligne(const ordered_json& j) {
    std::cout << j.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

std::string en_hex(const Octets& o) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string s;
    for (const std::uint8_t b : o) {
        s += chiffres[b >> 4];
        s += chiffres[b & 15];
    }
    return s;
}

Octets depuis_hex(std::string_view texte) {
    const auto valeur = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (texte.size() % 2 != 0) throw Erreur("hexadécimal invalide : nombre impair de chiffres");
    Octets o;
    for (std::size_t i = 0; i < texte.size(); i += 2) {
        const int haut = valeur(texte[i]), bas = valeur(texte[i + 1]);
        if (haut < 0 || bas < 0) throw Erreur("hexadécimal invalide à la position " + std::to_string(i));
        o.push_back(static_cast<std::uint8_t>(haut << 4 | bas));
    }
    return o;
}

// ---- to JSON ----

ordered_json position_json(const PositionAir& p) {
    return {{"latitude", p.latitude}, {"longitude", p.longitude}, {"altitude", p.altitude}, {"temps", p.temps},
            {"batterie", p.batterie}};
}

ordered_json sommets_json(const std::vector<Sommet>& sommets) {
    ordered_json j = ordered_json::array();
    for (const Sommet& s : sommets) j.push_back({s.latitude, s.longitude});
    return j;
}

ordered_json texte_ou_nul(const std::string& t) { return t.empty() ? ordered_json(nullptr) : ordered_json(t); }

template <class T>
ordered_json optionnel(const std::optional<T>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

ordered_json objet_json(const ObjetPartage& o) {
    ordered_json j;
    j["id"] = o.id;
    j["revision"] = o.revision;
    j["auteur"] = o.auteur;
    if (const auto* p = std::get_if<PointPartage>(&o.corps)) {
        j["genre"] = noms_objets[static_cast<int>(p->genre)];
        j["categorie"] = p->categorie;
        j["latitude"] = p->latitude;
        j["longitude"] = p->longitude;
        j["nom"] = p->nom;
        j["notes"] = p->notes;
        j["minutes"] = p->minutes;
        j["etat"] = p->etat;
        j["gravite"] = p->gravite;
        j["fiabilite"] = p->fiabilite;
        j["acces"] = p->acces;
        j["texte1"] = texte_ou_nul(p->texte1);
        j["texte2"] = texte_ou_nul(p->texte2);
        j["texte3"] = texte_ou_nul(p->texte3);
        j["attributs"] = p->attributs;
    } else if (const auto* z = std::get_if<Zone>(&o.corps)) {
        j["genre"] = "Zone";
        j["categorie"] = z->categorie;
        j["nom"] = z->nom;
        j["sommets"] = sommets_json(z->sommets);
    } else if (const auto* t = std::get_if<TrajetPartage>(&o.corps)) {
        j["genre"] = "TrajetPartage";
        j["nom"] = t->nom;
        j["sommets"] = sommets_json(t->sommets);
        j["profils"] = t->profils;
    } else if (const auto* c = std::get_if<Contribution>(&o.corps)) {
        j["genre"] = "Contribution";
        j["cible"] = c->cible;
        j["nature"] = c->nature;
        j["etat"] = optionnel(c->etat);
        j["gravite"] = optionnel(c->gravite);
        j["minutes"] = c->minutes;
        j["commentaire"] = c->commentaire;
    } else if (const auto* f = std::get_if<FicheFoyer>(&o.corps)) {
        j["genre"] = "FicheFoyer";
        j["nom"] = f->nom;
        j["minutes"] = f->minutes;
        j["position"] = f->position ? ordered_json{f->position->latitude, f->position->longitude} : ordered_json(nullptr);
        j["membres"] = ordered_json::array();
        for (const MembreFiche& m : f->membres)
            j["membres"].push_back({{"prenom", m.prenom}, {"categorie", m.categorie}, {"annee_naissance", m.annee_naissance}});
        j["ressources"] = ordered_json::array();
        for (const RessourceFiche& r : f->ressources) j["ressources"].push_back({{"code", r.code}, {"valeur", r.valeur}});
    } else {
        j["genre"] = "Retrait";
    }
    return j;
}

ordered_json message_json(const MessageAir& message) {
    ordered_json j;
    j["genre"] = noms_genres[message.index()];
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Position>) {
                j["position"] = position_json(m.position);
            } else if constexpr (std::is_same_v<T, Statut> || std::is_same_v<T, Sos>) {
                j["code"] = m.code;
                if constexpr (std::is_same_v<T, Statut>)
                    j["position"] = m.position ? position_json(*m.position) : ordered_json(nullptr);
                else
                    j["position"] = position_json(m.position);
            } else if constexpr (std::is_same_v<T, Texte> || std::is_same_v<T, Indicatif>) {
                j["texte"] = m.texte;
            } else if constexpr (std::is_same_v<T, ObjetPartage>) {
                j["objet"] = objet_json(m);
            } else if constexpr (std::is_same_v<T, Question> || std::is_same_v<T, TexteDirect> ||
                                 std::is_same_v<T, TexteGroupe>) {
                j["numero"] = m.numero;
                j["texte"] = m.texte;
            } else if constexpr (std::is_same_v<T, Reponse>) {
                j["numero"] = m.numero;
                j["empreinte"] = m.empreinte;
                j["refus"] = m.refus;
                j["passages"] = m.passages;
                j["texte"] = m.texte;
            } else if constexpr (std::is_same_v<T, AccuseLecture>) {
                j["numeros"] = m.numeros;
            } else {
                j["entrees"] = ordered_json::array();
                for (const EntreeAccuse& e : m.entrees) j["entrees"].push_back({{"noeud", e.noeud}, {"numeros", e.numeros}});
            }
        },
        message);
    return j;
}

// ---- from JSON ----

// The member `cle` of `j`; absent and null read as the type's empty value.
const json* membre(const json& j, const char* cle) {
    const auto it = j.find(cle);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

template <class T>
T entier_de(const json& v, const std::string& cle) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
    } else if (v.is_number_integer()) {
        const auto s = v.get<std::int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (s >= std::numeric_limits<T>::min() && s <= std::numeric_limits<T>::max()) return static_cast<T>(s);
        } else {
            if (s >= 0 && static_cast<std::uint64_t>(s) <= std::numeric_limits<T>::max()) return static_cast<T>(s);
        }
    } else {
        throw Erreur("« " + cle + " » n'est pas un nombre entier");
    }
    throw Erreur("« " + cle + " » hors limites : " + v.dump());
}

template <class T>
T entier(const json& j, const char* cle, T defaut = 0) {
    const json* v = membre(j, cle);
    return v ? entier_de<T>(*v, cle) : defaut;
}

template <class T>
std::optional<T> entier_optionnel(const json& j, const char* cle) {
    const json* v = membre(j, cle);
    return v ? std::optional<T>(entier_de<T>(*v, cle)) : std::nullopt;
}

std::string texte(const json& j, const char* cle) {
    const json* v = membre(j, cle);
    if (!v) return {};
    if (!v->is_string()) throw Erreur(std::string("« ") + cle + " » n'est pas un texte");
    return v->get<std::string>();
}

bool booleen(const json& j, const char* cle) {
    const json* v = membre(j, cle);
    if (!v) return false;
    if (!v->is_boolean()) throw Erreur(std::string("« ") + cle + " » n'est pas un booléen");
    return v->get<bool>();
}

const json& tableau(const json& j, const char* cle) {
    static const json vide = json::array();
    const json* v = membre(j, cle);
    if (!v) return vide;
    if (!v->is_array()) throw Erreur(std::string("« ") + cle + " » n'est pas une liste");
    return *v;
}

const json& objet_de(const json& v, const char* cle) {
    if (!v.is_object()) throw Erreur(std::string("« ") + cle + " » n'est pas un objet");
    return v;
}

template <class T>
std::vector<T> entiers(const json& j, const char* cle) {
    std::vector<T> liste;
    for (const json& v : tableau(j, cle)) liste.push_back(entier_de<T>(v, cle));
    return liste;
}

std::vector<std::string> textes(const json& j, const char* cle) {
    std::vector<std::string> liste;
    for (const json& v : tableau(j, cle)) {
        if (!v.is_string()) throw Erreur(std::string("« ") + cle + " » ne tient pas que des textes");
        liste.push_back(v.get<std::string>());
    }
    return liste;
}

Sommet paire(const json& v, const char* cle) {
    if (!v.is_array() || v.size() != 2) throw Erreur(std::string("« ") + cle + " » : [latitude, longitude] attendu");
    return {entier_de<std::int32_t>(v[0], cle), entier_de<std::int32_t>(v[1], cle)};
}

std::vector<Sommet> sommets_de(const json& j) {
    std::vector<Sommet> s;
    for (const json& v : tableau(j, "sommets")) s.push_back(paire(v, "sommets"));
    return s;
}

PositionAir position_de(const json& v) {
    objet_de(v, "position");
    return {entier<std::int32_t>(v, "latitude"), entier<std::int32_t>(v, "longitude"),
            entier<std::int32_t>(v, "altitude"), entier<std::uint32_t>(v, "temps"),
            entier<std::uint8_t>(v, "batterie", 255)};
}

std::size_t indice_nom(const json& j, const char* const* noms, std::size_t nombre) {
    const std::string genre = texte(j, "genre");
    for (std::size_t i = 0; i < nombre; ++i)
        if (genre == noms[i]) return i;
    throw Erreur("genre inconnu : « " + genre + " »");
}

ObjetPartage objet_depuis(const json& j) {
    objet_de(j, "objet");
    ObjetPartage o{entier<std::uint64_t>(j, "id"), entier<std::uint64_t>(j, "revision"),
                   entier<std::uint32_t>(j, "auteur"), Retrait{}};
    switch (indice_nom(j, noms_objets, std::size(noms_objets))) {
        case 0: break;
        case 1:
        case 4:
        case 5: {
            // The encoder chooses the point genre from the content.
            PointPartage p{.categorie = entier<std::uint8_t>(j, "categorie"),
                           .latitude = entier<std::int32_t>(j, "latitude"),
                           .longitude = entier<std::int32_t>(j, "longitude"),
                           .nom = texte(j, "nom"),
                           .notes = texte(j, "notes"),
                           .minutes = entier<std::uint32_t>(j, "minutes"),
                           .etat = entier<std::uint8_t>(j, "etat"),
                           .gravite = entier<std::uint8_t>(j, "gravite"),
                           .fiabilite = entier<std::uint8_t>(j, "fiabilite"),
                           .acces = entier<std::uint8_t>(j, "acces"),
                           .texte1 = texte(j, "texte1"),
                           .texte2 = texte(j, "texte2"),
                           .texte3 = texte(j, "texte3"),
                           .attributs = textes(j, "attributs")};
            p.genre = genre_du_point(p);
            o.corps = std::move(p);
            break;
        }
        case 2: o.corps = Zone{entier<std::uint8_t>(j, "categorie"), texte(j, "nom"), sommets_de(j)}; break;
        case 3: o.corps = TrajetPartage{texte(j, "nom"), sommets_de(j), entiers<std::uint8_t>(j, "profils")}; break;
        case 6:
            o.corps = Contribution{entier<std::uint64_t>(j, "cible"), entier<std::uint8_t>(j, "nature"),
                                   entier_optionnel<std::uint8_t>(j, "etat"),
                                   entier_optionnel<std::uint8_t>(j, "gravite"), entier<std::uint32_t>(j, "minutes"),
                                   texte(j, "commentaire")};
            break;
        default: {
            FicheFoyer f{texte(j, "nom"), entier<std::uint32_t>(j, "minutes"), {}, {}, {}};
            if (const json* p = membre(j, "position")) f.position = paire(*p, "position");
            for (const json& m : tableau(j, "membres"))
                f.membres.push_back({texte(objet_de(m, "membres"), "prenom"), entier<std::uint8_t>(m, "categorie"),
                                     entier<std::uint16_t>(m, "annee_naissance")});
            for (const json& r : tableau(j, "ressources"))
                f.ressources.push_back(
                    {entier<std::uint8_t>(objet_de(r, "ressources"), "code"), entier<std::uint32_t>(r, "valeur")});
            o.corps = std::move(f);
        }
    }
    return o;
}

MessageAir message_depuis(const json& j) {
    objet_de(j, "message");
    const auto position = [&] {
        const json* p = membre(j, "position");
        if (!p) throw Erreur("« position » manquante");
        return position_de(*p);
    };
    switch (indice_nom(j, noms_genres, std::size(noms_genres))) {
        case 0: return Position{position()};
        case 1: {
            Statut s{entier<std::uint8_t>(j, "code"), std::nullopt};
            if (const json* p = membre(j, "position")) s.position = position_de(*p);
            return s;
        }
        case 2: return Sos{entier<std::uint8_t>(j, "code"), position()};
        case 3: return Texte{texte(j, "texte")};
        case 4: {
            const json* o = membre(j, "objet");
            if (!o) throw Erreur("« objet » manquant");
            return objet_depuis(*o);
        }
        case 5: return Question{entier<std::uint16_t>(j, "numero"), texte(j, "texte")};
        case 6:
            return Reponse{entier<std::uint16_t>(j, "numero"), entier<std::uint32_t>(j, "empreinte"),
                           booleen(j, "refus"), entiers<std::uint32_t>(j, "passages"), texte(j, "texte")};
        case 7: return Indicatif{texte(j, "texte")};
        case 8: return TexteDirect{entier<std::uint16_t>(j, "numero"), texte(j, "texte")};
        case 9: return AccuseLecture{entiers<std::uint16_t>(j, "numeros")};
        case 10: return TexteGroupe{entier<std::uint16_t>(j, "numero"), texte(j, "texte")};
        default: {
            AccuseReception a;
            for (const json& e : tableau(j, "entrees"))
                a.entrees.push_back({entier<std::uint32_t>(objet_de(e, "entrees"), "noeud"),
                                     entiers<std::uint16_t>(e, "numeros")});
            return a;
        }
    }
}

// A whole decimal number of type T, or none.
template <class T>
std::optional<T> nombre(std::string_view s) {
    T v = 0;
    const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || fin != s.data() + s.size()) return std::nullopt;
    return v;
}

template <class T>
T argument_nombre(std::string_view s) {
    const auto v = nombre<T>(s);
    if (!v) throw MauvaisArguments{};
    return *v;
}

std::uint32_t noeud(std::string_view s) { return argument_nombre<std::uint32_t>(s); }

std::vector<std::string_view> champs(std::string_view ligne) {
    std::vector<std::string_view> liste;
    std::size_t i = 0;
    while (i < ligne.size()) {
        while (i < ligne.size() && (ligne[i] == ' ' || ligne[i] == '\t' || ligne[i] == '\r')) ++i;
        const std::size_t debut = i;
        while (i < ligne.size() && ligne[i] != ' ' && ligne[i] != '\t' && ligne[i] != '\r') ++i;
        if (i > debut) liste.push_back(ligne.substr(debut, i - debut));
    }
    return liste;
}

// One answer per line read; an empty payload may leave its field out.
void reassembler_entree() {
    EtatReassemblage etat;
    std::string texte;
    while (std::getline(std::cin, texte)) {
        ordered_json reponse;
        try {
            const auto c = champs(texte);
            const auto emetteur = c.size() >= 2 ? nombre<std::uint32_t>(c[0]) : std::nullopt;
            const auto maintenant = c.size() >= 2 ? nombre<std::uint64_t>(c[1]) : std::nullopt;
            if (!emetteur || !maintenant || c.size() > 3)
                throw Erreur("ligne illisible : « EMETTEUR MAINTENANT_MS HEX » attendu");
            const Octets charge = c.size() == 3 ? depuis_hex(c[2]) : Octets{};
            const auto message = reassembler_morceau(etat, *emetteur, charge, *maintenant);
            if (message) reponse = {{"message", en_hex(*message)}};
        } catch (const Erreur& e) {
            reponse = {{"erreur", e.texte(Langue::francais)}};
        }
        ligne(reponse);
        std::cout.flush();
    }
}


// ---- the module's client messages ----

namespace mt = tarvik::radio::meshtastic;

Octets octets_hex(const json& j, const char* cle) { return depuis_hex(texte(j, cle)); }

std::uint32_t preset_de(std::string_view s) {
    if (s == "long-fast") return mt::preset_long_fast;
    if (s == "long-slow") return mt::preset_long_slow;
    if (s == "medium-fast") return mt::preset_medium_fast;
    return argument_nombre<std::uint32_t>(s);
}

bool drapeau(std::string_view s) {
    if (s == "true") return true;
    if (s == "false") return false;
    throw MauvaisArguments{};
}

mt::PaquetRadio paquet_depuis(const json& j) {
    objet_de(j, "paquet");
    mt::PaquetRadio p;
    p.from = entier<std::uint32_t>(j, "from");
    p.to = entier<std::uint32_t>(j, "to");
    p.channel = entier<std::uint32_t>(j, "channel");
    p.id = entier<std::uint32_t>(j, "id");
    p.portnum = entier<std::uint32_t>(j, "portnum");
    p.payload = octets_hex(j, "payload");
    p.want_response = booleen(j, "want_response");
    p.request_id = entier<std::uint32_t>(j, "request_id");
    p.hop_limit = entier<std::uint32_t>(j, "hop_limit");
    p.want_ack = booleen(j, "want_ack");
    p.priority = entier<std::uint32_t>(j, "priority");
    return p;
}

ordered_json mesures_json(const std::optional<mt::MesuresBatterie>& m) {
    if (!m) return nullptr;
    return {{"tension", optionnel(m->tension)}, {"niveau", optionnel(m->niveau)}, {"secteur", m->secteur}};
}

ordered_json depuis_radio_json(const mt::DepuisRadio& d) {
    static constexpr const char* noms[] = {"Paquet", "Routage", "MonNoeud", "InfoNoeud", "Canal",
                                           "ConfigLora", "ConfigFinie", "Redemarrage", "Autre"};
    ordered_json j;
    j["variante"] = noms[d.index()];
    if (const auto* p = std::get_if<mt::PaquetRadio>(&d)) {
        j["from"] = p->from;
        j["to"] = p->to;
        j["channel"] = p->channel;
        j["id"] = p->id;
        j["portnum"] = p->portnum;
        j["payload"] = en_hex(p->payload);
        j["want_response"] = p->want_response;
        j["request_id"] = p->request_id;
        j["hop_limit"] = p->hop_limit;
        j["want_ack"] = p->want_ack;
        j["priority"] = p->priority;
        j["rx_snr"] = optionnel(p->rx_snr);
        j["rx_rssi"] = optionnel(p->rx_rssi);
    } else if (const auto* r = std::get_if<mt::Routage>(&d)) {
        j["request_id"] = r->request_id;
        j["erreur"] = r->erreur;
    } else if (const auto* m = std::get_if<mt::MonNoeud>(&d)) {
        j["noeud"] = m->noeud;
    } else if (const auto* i = std::get_if<mt::InfoNoeud>(&d)) {
        j["noeud"] = i->noeud;
        j["nom"] = optionnel(i->nom);
        j["licencie"] = i->licencie;
        j["position"] = i->position ? ordered_json{{"latitude_i", i->position->latitude_i},
                                                   {"longitude_i", i->position->longitude_i},
                                                   {"altitude", i->position->altitude},
                                                   {"temps", i->position->temps}}
                                    : ordered_json(nullptr);
        j["vu"] = i->vu;
        j["batterie"] = mesures_json(i->batterie);
    } else if (const auto* c = std::get_if<mt::Canal>(&d)) {
        j["index"] = c->index;
        j["nom"] = c->reglages.nom;
        j["cle"] = en_hex(c->reglages.cle);
        j["primaire"] = c->primaire;
    } else if (const auto* l = std::get_if<mt::ConfigLora>(&d)) {
        j["lora"] = en_hex(l->lora);
    } else if (const auto* f = std::get_if<mt::ConfigFinie>(&d)) {
        j["id"] = f->id;
    }
    return j;
}

class FluxMemoire : public mt::FluxModule {
public:
    Octets octets;
    void ecrire(std::span<const std::uint8_t> o) override { octets.insert(octets.end(), o.begin(), o.end()); }
    void vider() override {}
};

// Reads like the station loop: up to 1024 bytes, then cuts.
void trames_entree() {
    Octets tampon;
    char bloc[1024];
    while (std::cin.read(bloc, sizeof bloc) || std::cin.gcount() > 0) {
        tampon.insert(tampon.end(), bloc, bloc + std::cin.gcount());
        for (const Octets& charge : mt::couper_trames(tampon)) ligne(en_hex(charge));
    }
    ligne({{"reste", en_hex(tampon)}});
}

ordered_json canal_json(const mt::CanalPrive& c) {
    return {{"nom", c.nom}, {"cle", en_hex(c.cle)}, {"preset", c.preset}, {"region_us", c.region_us}};
}

int executer_reseau(const std::vector<std::string_view>& args);
int executer_transfert(const std::vector<std::string_view>& args);

int executer_module(const std::vector<std::string_view>& args) {
    if (args.size() == 2 && args[0] == "vers-radio") {
        ligne(en_hex(mt::encoder_vers_radio(paquet_depuis(lire_json_strict(args[1])))));
    } else if (args.size() == 2 && args[0] == "config-module") {
        ligne(en_hex(mt::demander_config_module(argument_nombre<std::uint32_t>(args[1]))));
    } else if (args.size() == 1 && args[0] == "battement") {
        ligne(en_hex(mt::encoder_battement()));
    } else if (args.size() == 1 && args[0] == "admin-cle") {
        ligne(en_hex(mt::demander_cle_session()));
    } else if (args.size() == 2 && args[0] == "admin-canal") {
        const json j = lire_json_strict(args[1]);
        objet_de(j, "admin-canal");
        ligne(en_hex(mt::encoder_reglage_canal({texte(j, "nom"), octets_hex(j, "cle")}, octets_hex(j, "passe"))));
    } else if (args.size() == 2 && args[0] == "admin-lora") {
        const json j = lire_json_strict(args[1]);
        objet_de(j, "admin-lora");
        std::optional<Octets> lora;
        if (membre(j, "lora")) lora = octets_hex(j, "lora");
        ligne(en_hex(mt::encoder_config_lora(lora, entier<std::uint32_t>(j, "preset"), booleen(j, "us"),
                                             octets_hex(j, "passe"))));
    } else if (args.size() == 3 && args[0] == "lora-neuve") {
        ligne(en_hex(mt::config_lora_neuve(preset_de(args[1]), drapeau(args[2]))));
    } else if (args.size() == 2 && args[0] == "depuis-radio") {
        ligne(depuis_radio_json(mt::decoder_depuis_radio(depuis_hex(args[1]))));
    } else if (args.size() == 2 && args[0] == "trame") {
        FluxMemoire flux;
        mt::ecrire_trame_module(flux, depuis_hex(args[1]));
        ligne(en_hex(flux.octets));
    } else if (args.size() == 1 && args[0] == "trames") {
        trames_entree();
    } else if (args.size() == 2 && args[0] == "lien-lire") {
        ligne(canal_json(mt::lire_lien_canal(args[1])));
    } else if (args.size() == 3 && args[0] == "lien-ecrire") {
        const json j = lire_json_strict(args[1]);
        objet_de(j, "lien-ecrire");
        const mt::CanalPrive canal{texte(j, "nom"), octets_hex(j, "cle"), entier<std::uint32_t>(j, "preset"),
                                   booleen(j, "region_us")};
        ligne(mt::ecrire_lien_canal(canal, args[2]));
    } else {
        return executer_reseau(args);
    }
    return 0;
}

// ---- the household network ----

Cle32 cle32(std::string_view hex) {
    const Octets o = depuis_hex(hex);
    if (o.size() != 32) throw Erreur("clé de 32 octets attendue, " + std::to_string(o.size()) + " reçus");
    return Cle32(std::span<const std::uint8_t, 32>(o.data(), 32));
}

template <std::size_t N>
std::array<std::uint8_t, N> octets_fixes(std::string_view hex, const char* quoi) {
    const Octets o = depuis_hex(hex);
    if (o.size() != N)
        throw Erreur(std::string(quoi) + " de " + std::to_string(N) + " octets attendu, " + std::to_string(o.size()) +
                     " reçus");
    std::array<std::uint8_t, N> a{};
    std::copy(o.begin(), o.end(), a.begin());
    return a;
}

template <class C>
std::string hex_de(const C& octets) {
    return en_hex(Octets(octets.begin(), octets.end()));
}

constexpr const char* noms_trames_foyer[] = {"Sommaire", "Lot", "Fin", "Erreur"};
constexpr const char* noms_trames_wifi[] = {
    "Presence", "Echo", "EchoRetour", "Remise", "AccuseRemise", "SommaireObjets",
    "Objets", "SommaireMessages", "Messages", "Terminaux", "TrameNumeros",
};

ordered_json trame_foyer_json(const reseau::TrameFoyer& t) {
    ordered_json j;
    j["genre"] = noms_trames_foyer[static_cast<int>(t.genre) - 1];
    if (t.genre == reseau::GenreTrameFoyer::sommaire || t.genre == reseau::GenreTrameFoyer::lot) j["octets"] = en_hex(t.octets);
    if (t.genre == reseau::GenreTrameFoyer::erreur) j["texte"] = t.texte;
    return j;
}

reseau::TrameFoyer trame_foyer_depuis(const json& j) {
    objet_de(j, "trame");
    reseau::TrameFoyer t;
    t.genre = static_cast<reseau::GenreTrameFoyer>(indice_nom(j, noms_trames_foyer, std::size(noms_trames_foyer)) + 1);
    if (t.genre == reseau::GenreTrameFoyer::sommaire || t.genre == reseau::GenreTrameFoyer::lot) t.octets = octets_hex(j, "octets");
    if (t.genre == reseau::GenreTrameFoyer::erreur) t.texte = texte(j, "texte");
    return t;
}

ordered_json trame_wifi_json(const reseau::TrameWifi& trame) {
    ordered_json j;
    j["genre"] = noms_trames_wifi[trame.index()];
    std::visit(
        [&](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, reseau::Presence>) {
                j["libelle"] = t.libelle;
                j["objets"] = t.objets;
                j["messages"] = t.messages;
            } else if constexpr (std::is_same_v<T, reseau::Echo> || std::is_same_v<T, reseau::EchoRetour>) {
                j["octets"] = en_hex(t.octets);
            } else if constexpr (std::is_same_v<T, reseau::Remise>) {
                j["numero"] = t.numero;
                j["vers"] = t.vers;
                // The frame carries a message's bytes undecoded; shown as the
                // message itself, as Messages shows its own.
                try {
                    j["message"] = message_json(decoder_message_radio(t.message));
                } catch (const Erreur& e) {
                    throw e.avec_contexte("message de la remise");
                }
            } else if constexpr (std::is_same_v<T, reseau::AccuseRemise>) {
                j["numero"] = t.numero;
            } else if constexpr (std::is_same_v<T, reseau::SommaireObjets>) {
                j["min"] = t.min;
                j["max"] = t.max;
                j["entrees"] = ordered_json::array();
                for (const auto& e : t.entrees) j["entrees"].push_back({{"id", e.id}, {"revision", e.revision}, {"auteur", e.auteur}});
            } else if constexpr (std::is_same_v<T, reseau::Objets>) {
                j["objets"] = ordered_json::array();
                for (const ObjetPartage& o : t.objets) j["objets"].push_back(objet_json(o));
            } else if constexpr (std::is_same_v<T, reseau::SommaireMessages>) {
                j["min"] = t.min;
                j["max"] = t.max;
                j["empreintes"] = t.empreintes;
            } else if constexpr (std::is_same_v<T, reseau::Messages>) {
                j["messages"] = ordered_json::array();
                for (const MessageDate& m : t.messages)
                    j["messages"].push_back({{"origine", m.origine}, {"le_ms", m.le_ms}, {"message", message_json(m.message)}});
            } else if constexpr (std::is_same_v<T, reseau::Terminaux>) {
                j["terminaux"] = ordered_json::array();
                for (const auto& e : t.terminaux)
                    j["terminaux"].push_back({{"noeud", e.noeud}, {"indicatif", e.indicatif}, {"latitude", e.latitude},
                                              {"longitude", e.longitude}, {"le_ms", e.le_ms}});
            } else {
                j["a"] = t.a;
                j["b"] = t.b;
                j["c"] = t.c;
                j["octets"] = en_hex(t.octets);
            }
        },
        trame);
    return j;
}

reseau::TrameWifi trame_wifi_depuis(const json& j) {
    objet_de(j, "trame");
    switch (indice_nom(j, noms_trames_wifi, std::size(noms_trames_wifi))) {
        case 0: return reseau::Presence{texte(j, "libelle"), entier<std::uint64_t>(j, "objets"), entier<std::uint64_t>(j, "messages")};
        case 1: return reseau::Echo{octets_hex(j, "octets")};
        case 2: return reseau::EchoRetour{octets_hex(j, "octets")};
        case 3: {
            // The message in its JSON form, or its bytes in hex: a Remise may
            // carry bytes no message decodes from.
            const json* message = membre(j, "message");
            if (!message) throw Erreur("« message » manquant");
            return reseau::Remise{entier<std::uint32_t>(j, "numero"), entier<std::uint32_t>(j, "vers"),
                                  message->is_string() ? octets_hex(j, "message")
                                                       : encoder_message_radio(message_depuis(*message))};
        }
        case 4: return reseau::AccuseRemise{entier<std::uint32_t>(j, "numero")};
        case 5: {
            reseau::SommaireObjets t{entier<std::uint64_t>(j, "min"), entier<std::uint64_t>(j, "max"), {}};
            for (const json& e : tableau(j, "entrees"))
                t.entrees.push_back({entier<std::uint64_t>(objet_de(e, "entrees"), "id"), entier<std::uint64_t>(e, "revision"),
                                     entier<std::uint32_t>(e, "auteur")});
            return t;
        }
        case 6: {
            reseau::Objets t;
            for (const json& o : tableau(j, "objets")) t.objets.push_back(objet_depuis(o));
            return t;
        }
        case 7: return reseau::SommaireMessages{entier<std::uint64_t>(j, "min"), entier<std::uint64_t>(j, "max"),
                                                entiers<std::uint64_t>(j, "empreintes")};
        case 8: {
            reseau::Messages t;
            for (const json& m : tableau(j, "messages")) {
                const json* message = membre(objet_de(m, "messages"), "message");
                if (!message) throw Erreur("« message » manquant");
                t.messages.push_back({entier<std::uint32_t>(m, "origine"), entier<std::uint64_t>(m, "le_ms"), message_depuis(*message)});
            }
            return t;
        }
        case 9: {
            reseau::Terminaux t;
            for (const json& e : tableau(j, "terminaux"))
                t.terminaux.push_back({entier<std::uint32_t>(objet_de(e, "terminaux"), "noeud"), texte(e, "indicatif"),
                                       entier<std::int32_t>(e, "latitude"), entier<std::int32_t>(e, "longitude"),
                                       entier<std::uint64_t>(e, "le_ms")});
            return t;
        }
        default:
            return reseau::TrameNumeros{entier<std::uint16_t>(j, "a"), entier<std::uint16_t>(j, "b"),
                                        entier<std::uint16_t>(j, "c"), octets_hex(j, "octets")};
    }
}

// A session over bytes in memory, under one key for both directions.
reseau::SessionChiffree session_memoire(std::string_view cle, std::string_view compteur, Octets entree = {}) {
    reseau::SessionChiffree s;
    s.cle_envoi = cle32(cle);
    s.cle_reception = s.cle_envoi;
    s.compteur_envoi = s.compteur_reception = argument_nombre<std::uint64_t>(compteur);
    s.flux = std::make_unique<reseau::FluxMemoire>(std::move(entree));
    return s;
}

// The inviting side of a pairing on the loopback, until its outcome.
void inviter(const std::vector<std::string_view>& args) {
    const auto port = argument_nombre<std::uint16_t>(args[1]);
    reseau::InvitationAppairage invitation;
    invitation.mot_de_passe = reseau::lire_numero_liaison(args[2]);
    invitation.charge = OctetsSecrets(depuis_hex(args[3]));
    if (args.size() == 6) invitation.duree = std::chrono::milliseconds(argument_nombre<std::uint32_t>(args[5]));
    auto adresse = reseau::AdresseSocket::lire("127.0.0.1");
    reseau::Socket socket = reseau::ouvrir_port_udp(adresse->avec_port(port));
    ligne({{"port", reseau::adresse_liee(socket.fd()).port()}});
    std::cout.flush();
    invitation.voie = reseau::voie_udp(std::move(socket));
    // The outcome ends the tool; the notices a closed invitation gives are the loop's tests' own.
    invitation.conclure = [arret = invitation.arret](const reseau::IssueInvitation& issue) {
        ordered_json j{{"etat", reseau::nom_etat_invitation(issue.etat)}};
        if (issue.etat == reseau::EtatInvitation::liee) j["nom"] = issue.nom;
        if (issue.etat == reseau::EtatInvitation::erreur) j["message"] = issue.message;
        ligne(j);
        arret->store(true);
    };
    reseau::boucle_appairage(std::move(invitation));
}

int executer_reseau(const std::vector<std::string_view>& args) {
    if (args.size() == 2 && args[0] == "adresse-locale") {
        const auto adresse = reseau::AdresseSocket::lire(args[1]);
        if (!adresse) throw Erreur("adresse illisible : « " + std::string(args[1]) + " »");
        ligne(reseau::adresse_locale(*adresse));
    } else if (args.size() == 1 && args[0] == "constantes") {
        ordered_json j;
        const std::pair<const char*, std::string_view> constantes[] = {
            {"libelle_foyer", reseau::libelle_foyer},         {"mot_groupe_foyer", reseau::mot_groupe_foyer},
            {"mot_client", reseau::mot_client},               {"mot_serveur", reseau::mot_serveur},
            {"libelle_wifi", reseau::libelle_wifi},           {"mot_groupe_wifi", reseau::mot_groupe_wifi},
            {"mot_trame_wifi", reseau::mot_trame_wifi},       {"libelle_transfert", reseau::libelle_transfert},
            {"mot_passe_liaison", reseau::mot_passe_liaison}, {"identite_rejoint", reseau::identite_rejoint},
            {"identite_invite", reseau::identite_invite},     {"libelle_liaison", reseau::libelle_liaison},
            {"mot_graine", reseau::mot_graine},
        };
        for (const auto& [role, valeur] : constantes) j[role] = hex_de(valeur);
        ligne(j);
    } else if (args.size() == 2 && args[0] == "groupe-foyer") {
        ligne(hex_de(reseau::identifiant_groupe_foyer(cle32(args[1]))));
    } else if (args.size() == 2 && args[0] == "groupe-wifi") {
        ligne(hex_de(reseau::identifiant_groupe_wifi(depuis_hex(args[1]))));
    } else if (args.size() == 4 && args[0] == "cles-foyer") {
        const auto cles = reseau::deriver_cles_foyer(cle32(args[1]), octets_fixes<52>(args[2], "bonjour"),
                                                     octets_fixes<52>(args[3], "bonjour"));
        ligne(ordered_json::array({hex_de(cles.client.octets()), hex_de(cles.serveur.octets())}));
    } else if (args.size() == 3 && args[0] == "cle-wifi") {
        ligne(hex_de(reseau::deriver_cle_wifi(depuis_hex(args[1]), octets_fixes<16>(args[2], "identifiant")).octets()));
    } else if (args.size() == 4 && args[0] == "trame-foyer-ecrire") {
        auto session = session_memoire(args[1], args[2]);
        reseau::ecrire_trame_foyer(session, trame_foyer_depuis(lire_json_strict(args[3])));
        ligne(en_hex(static_cast<reseau::FluxMemoire&>(*session.flux).sortie));
    } else if (args.size() == 4 && args[0] == "trame-foyer-lire") {
        auto session = session_memoire(args[1], args[2], depuis_hex(args[3]));
        ligne(trame_foyer_json(reseau::lire_trame_foyer(session)));
    } else if (args.size() == 2 && args[0] == "trame-wifi-encoder") {
        ligne(en_hex(reseau::encoder_trame_wifi(trame_wifi_depuis(lire_json_strict(args[1])))));
    } else if (args.size() == 2 && args[0] == "trame-wifi-decoder") {
        ligne(trame_wifi_json(reseau::decoder_trame_wifi(depuis_hex(args[1]))));
    } else if (args.size() == 2 && args[0] == "presence") {
        const auto p = reseau::lire_presence_appareil(depuis_hex(args[1]));
        ligne({{"appareil", p.appareil}, {"nom", p.nom}, {"marqueur", p.marqueur}, {"port", p.port}});
    } else if (args.size() == 2 && args[0] == "numero-liaison") {
        ligne(hex_de(reseau::lire_numero_liaison(args[1]).octets()));
    } else if (args.size() == 1 && args[0] == "tirer-numero") {
        ligne(reseau::tirer_numero_liaison());
    } else if ((args.size() == 4 || (args.size() == 6 && args[4] == "--delai-ms")) && args[0] == "inviter") {
        inviter(args);
    } else {
        return executer_transfert(args);
    }
    return 0;
}

// ---- file transfers ----

constexpr const char* noms_trames_transfert[] = {"Catalogue", "Lire", "Offres", "Debut", "Donnees", "Fin", "Erreur"};
constexpr const char* noms_genres_offre[] = {"Pack", "Fichier"};

ordered_json trame_transfert_json(const reseau::TrameTransfert& trame) {
    ordered_json j;
    j["genre"] = noms_trames_transfert[trame.index()];
    std::visit(
        [&](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            namespace tt = reseau::trame;
            if constexpr (std::is_same_v<T, tt::Lire>) {
                j["offre"] = t.offre;
                j["chemin"] = t.chemin;
                j["decalage"] = t.decalage;
            } else if constexpr (std::is_same_v<T, tt::Offres>) {
                j["offres"] = ordered_json::array();
                for (const reseau::Offre& o : t.offres)
                    j["offres"].push_back({{"id", o.id}, {"genre", noms_genres_offre[static_cast<int>(o.genre) - 1]},
                                           {"nom", o.nom}, {"version", o.version}, {"octets", o.octets},
                                           {"sha256", o.sha256}, {"pour", o.pour}, {"le_ms", o.le_ms}});
            } else if constexpr (std::is_same_v<T, tt::Debut>) {
                j["taille"] = t.taille;
            } else if constexpr (std::is_same_v<T, tt::Donnees>) {
                j["octets"] = en_hex(t.octets);
            } else if constexpr (std::is_same_v<T, tt::Erreur>) {
                j["texte"] = t.texte;
            }
        },
        trame);
    return j;
}

reseau::TrameTransfert trame_transfert_depuis(const json& j) {
    objet_de(j, "trame");
    namespace tt = reseau::trame;
    switch (indice_nom(j, noms_trames_transfert, std::size(noms_trames_transfert))) {
        case 0: return tt::Catalogue{};
        case 1: return tt::Lire{texte(j, "offre"), texte(j, "chemin"), entier<std::uint64_t>(j, "decalage")};
        case 2: {
            tt::Offres t;
            for (const json& o : tableau(j, "offres")) {
                objet_de(o, "offres");
                t.offres.push_back({texte(o, "id"),
                                    static_cast<reseau::GenreOffre>(indice_nom(o, noms_genres_offre, 2) + 1),
                                    texte(o, "nom"), texte(o, "version"), entier<std::uint64_t>(o, "octets"),
                                    texte(o, "sha256"), entier<std::uint32_t>(o, "pour"),
                                    entier<std::uint64_t>(o, "le_ms")});
            }
            return t;
        }
        case 3: return tt::Debut{entier<std::uint64_t>(j, "taille")};
        case 4: return tt::Donnees{octets_hex(j, "octets")};
        case 5: return tt::Fin{};
        default: return tt::Erreur{texte(j, "texte")};
    }
}

// The tool's terminal server: every node may have every offer, one file each.
class GestionnaireOutil : public reseau::GestionnaireTransfert {
public:
    struct Fichier {
        reseau::Offre offre;
        std::filesystem::path chemin;
    };
    std::vector<Fichier> fichiers;
    std::vector<std::uint32_t> refuses;

    bool accepter_terminal(const reseau::AdresseSocket&, std::uint32_t noeud) override {
        return std::find(refuses.begin(), refuses.end(), noeud) == refuses.end();
    }
    std::vector<reseau::Offre> offres_pour(std::uint32_t) override {
        std::vector<reseau::Offre> offres;
        for (const Fichier& f : fichiers) offres.push_back(f.offre);
        return offres;
    }
    reseau::FichierOffert chemin_offert(std::uint32_t, std::string_view offre, std::string_view chemin,
                                        std::uint64_t) override {
        for (const Fichier& f : fichiers)
            if (f.offre.id == offre && f.chemin.filename() == chemin) return f.chemin;
        throw Erreur("« " + std::string(chemin) + " » n'est pas dans l'offre « " + std::string(offre) + " »");
    }
    bool progression(std::uint32_t, std::string_view, std::string_view, std::uint64_t, std::uint64_t) override {
        return true;
    }
};

void servir_transfert_outil(const std::vector<std::string_view>& args) {
    auto gestionnaire = std::make_shared<GestionnaireOutil>();
    auto contexte = std::make_shared<reseau::ContexteServeurTransfert>();
    contexte->cle_groupe = OctetsSecrets(depuis_hex(args[1]));
    contexte->groupe = reseau::identifiant_groupe_wifi(contexte->cle_groupe.octets());
    contexte->noeud = noeud(args[2]);
    contexte->gestionnaire = gestionnaire;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--refuser") {
            if (++i == args.size()) throw MauvaisArguments{};
            gestionnaire->refuses.push_back(noeud(args[i]));
            continue;
        }
        const auto egal = args[i].find('=');
        if (egal == std::string_view::npos || egal == 0) throw MauvaisArguments{};
        const std::filesystem::path chemin(std::string(args[i].substr(egal + 1)));
        std::error_code ec;
        const auto taille = std::filesystem::file_size(chemin, ec);
        if (ec) throw Erreur("lecture de " + chemin.string() + ": " + ec.message());
        reseau::Offre offre{std::string(args[i].substr(0, egal)), reseau::GenreOffre::fichier, chemin.filename(), "",
                            taille, reseau::empreinte_fichier(chemin), 0xFFFFFFFF, 0};
        gestionnaire->fichiers.push_back({std::move(offre), chemin});
    }
    reseau::EcouteTcp ecoute = reseau::ecouter_transferts(*reseau::AdresseSocket::lire("127.0.0.1:0"), contexte);
    ligne({{"port", ecoute.adresse().port()}});
    std::cout.flush();
    std::string reste;
    while (std::getline(std::cin, reste)) {
    }
    contexte->arret->store(true);
    reseau::arreter_ecoute_tcp(ecoute);
    // Connections still open end at their next request or block.
    for (int i = 0; i < 300 && contexte->ouvertes->load() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int executer_transfert(const std::vector<std::string_view>& args) {
    if (args.size() == 2 && args[0] == "trame-transfert-encoder") {
        ligne(en_hex(reseau::encoder_trame_transfert(trame_transfert_depuis(lire_json_strict(args[1])))));
    } else if (args.size() == 2 && args[0] == "trame-transfert-decoder") {
        const reseau::TrameTransfert trame = reseau::decoder_trame_transfert(depuis_hex(args[1]));
        ordered_json j = trame_transfert_json(trame);
        j["debug"] = reseau::forme_debug(trame);
        ligne(j);
    } else if (args.size() == 2 && args[0] == "empreinte-fichier") {
        ligne(reseau::empreinte_fichier(std::string(args[1])));
    } else if (args.size() >= 3 && args[0] == "servir-transfert") {
        servir_transfert_outil(args);
    } else {
        throw MauvaisArguments{};
    }
    return 0;
}

int executer(const std::vector<std::string_view>& args) {
    if (args.size() == 2 && args[0] == "message-encoder") {
        ligne(en_hex(encoder_message_radio(message_depuis(lire_json_strict(args[1])))));
    } else if (args.size() == 2 && args[0] == "message-decoder") {
        ligne(message_json(decoder_message_radio(depuis_hex(args[1]))));
    } else if (args.size() == 3 && args[0] == "empreinte") {
        const std::uint32_t origine = noeud(args[1]);
        const MessageDate message{origine, 0, decoder_message_radio(depuis_hex(args[2]))};
        char chiffres[17];
        std::snprintf(chiffres, sizeof chiffres, "%016llx",
                      static_cast<unsigned long long>(empreinte_message(message)));
        ligne(std::string(chiffres));
    } else if (args.size() == 3 && args[0] == "fragmenter") {
        const auto id = argument_nombre<std::uint16_t>(args[2]);
        ordered_json charges = ordered_json::array();
        for (const Octets& charge : fragmenter_message(depuis_hex(args[1]), id)) charges.push_back(en_hex(charge));
        ligne(charges);
    } else if (args.size() == 1 && args[0] == "reassembler") {
        reassembler_entree();
    } else if (args.size() == 3 && args[0] == "temps-antenne") {
        const auto octets = argument_nombre<std::size_t>(args[2]);
        ligne(temps_antenne_trame_ms(octets, parametres_prereglage(args[1])));
    } else if (args.size() == 3 && args[0] == "temps-emission") {
        const ParametresLora parametres = parametres_prereglage(args[1]);
        ligne(temps_emission(message_depuis(lire_json_strict(args[2])), parametres));
    } else {
        return executer_module(args);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        return executer(args);
    } catch (const MauvaisArguments&) {
        std::cerr << USAGE;
        return 2;
    } catch (const Erreur& e) {
        std::cout << e.texte(Langue::francais) << '\n';
        return 1;
    }
}
