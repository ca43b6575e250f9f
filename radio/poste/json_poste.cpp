#include "radio/poste/json_poste.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::radio {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::array<const char*, 7> etats_message = {"en-attente", "emis",      "remis", "lu",
                                                      "non-remis",  "non-emis", "recu"};
constexpr std::array<const char*, 7> etats_transfert = {"propose", "en-attente", "en-cours", "interrompu",
                                                        "termine", "erreur",     "refuse"};

template <class T>
ordered_json ou_nul(const std::optional<T>& valeur) {
    return valeur ? ordered_json(*valeur) : ordered_json(nullptr);
}

ordered_json reel_ou_nul(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

ordered_json f32_ou_nul(const std::optional<float>& v) {
    return v && std::isfinite(*v) ? ordered_json(reel_court(*v)) : ordered_json(nullptr);
}

ordered_json position_ou_nul(const std::optional<std::array<double, 2>>& p) {
    if (!p) return nullptr;
    return ordered_json::array({reel_ou_nul((*p)[0]), reel_ou_nul((*p)[1])});
}

// The values of one record, by key from an object or by place from an array.
class Champs {
public:
    Champs(const json& valeur, std::initializer_list<const char*> cles, bool tableau_permis = true)
        : valeur_(valeur), cles_(cles) {
        if (valeur.is_array() && tableau_permis) {
            if (valeur.size() > cles_.size()) throw Erreur("enregistrement : trop de valeurs");
        } else if (!valeur.is_object()) {
            throw Erreur("enregistrement : objet JSON attendu");
        }
    }

    // nullptr when the key is absent.
    const json* trouver(std::size_t i) const {
        if (valeur_.is_array()) return i < valeur_.size() ? &valeur_[i] : nullptr;
        const auto it = valeur_.find(cles_[i]);
        return it == valeur_.end() ? nullptr : &*it;
    }
    const json& exiger(std::size_t i) const {
        const json* v = trouver(i);
        if (!v) throw Erreur(std::string("clé « ") + cles_[i] + " » manquante");
        return *v;
    }
    const char* cle(std::size_t i) const { return cles_[i]; }

private:
    const json& valeur_;
    std::vector<const char*> cles_;
};

Erreur mauvais_type(const char* cle, const char* attendu) {
    return Erreur(std::string("clé « ") + cle + " » : " + attendu + " attendu");
}

template <class T>
T entier(const json& v, const char* cle) {
    if (!v.is_number_integer()) throw mauvais_type(cle, "entier");
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > std::numeric_limits<T>::max()) throw Erreur(std::string("clé « ") + cle + " » : hors limites");
        return static_cast<T>(n);
    }
    const auto n = v.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max())
        throw Erreur(std::string("clé « ") + cle + " » : hors limites");
    return static_cast<T>(n);
}

double nombre(const json& v, const char* cle) {
    if (!v.is_number()) throw mauvais_type(cle, "nombre");
    return v.get<double>();
}

float nombre_f32(const json& v, const char* cle) {
    const double d = nombre(v, cle);
    if (std::fabs(d) > std::numeric_limits<float>::max())
        throw Erreur(std::string("clé « ") + cle + " » : hors limites");
    return static_cast<float>(d);
}

std::string texte(const json& v, const char* cle) {
    if (!v.is_string()) throw mauvais_type(cle, "texte");
    return v.get<std::string>();
}

bool booleen(const json& v, const char* cle) {
    if (!v.is_boolean()) throw mauvais_type(cle, "booléen");
    return v.get<bool>();
}

template <class F>
auto ou_absent(const Champs& c, std::size_t i, F lire) -> std::optional<decltype(lire(json(), ""))> {
    const json* v = c.trouver(i);
    if (!v || v->is_null()) return std::nullopt;
    return lire(*v, c.cle(i));
}

template <class T>
std::optional<T> entier_ou_absent(const Champs& c, std::size_t i) {
    return ou_absent(c, i, [](const json& v, const char* cle) { return entier<T>(v, cle); });
}

std::optional<std::string> texte_ou_absent(const Champs& c, std::size_t i) { return ou_absent(c, i, texte); }

std::optional<float> f32_ou_absent(const Champs& c, std::size_t i) { return ou_absent(c, i, nombre_f32); }

std::optional<std::array<double, 2>> position_ou_absent(const Champs& c, std::size_t i) {
    return ou_absent(c, i, [](const json& v, const char* cle) {
        if (!v.is_array() || v.size() != 2) throw mauvais_type(cle, "tableau de deux nombres");
        return std::array<double, 2>{nombre(v[0], cle), nombre(v[1], cle)};
    });
}

template <class T>
std::vector<T> entiers(const json& v, const char* cle) {
    if (!v.is_array()) throw mauvais_type(cle, "tableau");
    std::vector<T> liste;
    liste.reserve(v.size());
    for (const auto& e : v) liste.push_back(entier<T>(e, cle));
    return liste;
}

template <std::size_t N>
std::string etat_parmi(const json& v, const char* cle, const std::array<const char*, N>& valeurs) {
    std::string e = texte(v, cle);
    if (std::none_of(valeurs.begin(), valeurs.end(), [&](const char* x) { return e == x; }))
        throw Erreur(std::string("clé « ") + cle + " » : valeur inconnue");
    return e;
}

ReponseRadio reponse_depuis_json(const json& v) {
    const Champs c(v, {"empreinte_index", "passages", "refus"});
    return {entier<std::uint32_t>(c.exiger(0), c.cle(0)), entiers<std::uint32_t>(c.exiger(1), c.cle(1)),
            booleen(c.exiger(2), c.cle(2))};
}

AppareilConnu appareil_depuis_json(const json& v) {
    const Champs c(v, {"appareil", "nom", "vu", "synchro"});
    return {entier<std::uint64_t>(c.exiger(0), c.cle(0)), texte(c.exiger(1), c.cle(1)),
            entier<std::uint64_t>(c.exiger(2), c.cle(2)), entier_ou_absent<std::uint64_t>(c, 3)};
}

template <class T, class F>
ListeLue<T> lire_liste(std::string_view texte_liste, F depuis_json) {
    const json valeur = lire_json_strict(texte_liste);
    if (!valeur.is_array()) throw Erreur("tableau JSON attendu");
    ListeLue<T> liste;
    liste.valides.reserve(valeur.size());
    for (const auto& e : valeur) {
        try {
            liste.valides.push_back(depuis_json(e));
        } catch (const Erreur&) {
            ++liste.ecartes;
        }
    }
    return liste;
}

}  // namespace

double reel_court(float valeur) {
    if (!std::isfinite(valeur)) return valeur;
    char tampon[32];
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon - 1, valeur).ptr;
    *fin = '\0';
    return std::strtod(tampon, nullptr);
}

ordered_json message_radio_en_json(const MessageRadio& m) {
    ordered_json j;
    j["id"] = m.id;
    j["le_ms"] = m.le_ms;
    j["de"] = m.de;
    j["vers"] = m.vers;
    j["genre"] = m.genre;
    j["texte"] = m.texte;
    j["position"] = position_ou_nul(m.position);
    j["etat"] = m.etat;
    j["erreur"] = ou_nul(m.erreur);
    j["question"] = ou_nul(m.question);
    if (m.reponse) {
        ordered_json r;
        r["empreinte_index"] = m.reponse->empreinte_index;
        r["passages"] = m.reponse->passages;
        r["refus"] = m.reponse->refus;
        j["reponse"] = std::move(r);
    } else {
        j["reponse"] = nullptr;
    }
    j["snr"] = f32_ou_nul(m.snr);
    j["numero"] = ou_nul(m.numero);
    j["lu"] = m.lu;
    j["recu_par"] = m.recu_par;
    return j;
}

ordered_json contact_en_json(const Contact& c) {
    ordered_json j;
    j["noeud"] = c.noeud;
    j["indicatif"] = c.indicatif;
    j["vu_le_ms"] = c.vu_le_ms;
    j["position"] = position_ou_nul(c.position);
    j["statut"] = ou_nul(c.statut);
    j["pelmun"] = c.pelmun;
    j["position_le_ms"] = ou_nul(c.position_le_ms);
    j["snr"] = f32_ou_nul(c.snr);
    j["batterie"] = ou_nul(c.batterie);
    j["secteur"] = c.secteur;
    j["batterie_le_ms"] = ou_nul(c.batterie_le_ms);
    return j;
}

ordered_json objet_enregistre_en_json(const ObjetEnregistre& o) {
    ordered_json j;
    j["objet"] = o.objet;
    j["de"] = o.de;
    j["le_ms"] = o.le_ms;
    j["a_diffuser"] = o.a_diffuser;
    return j;
}

ordered_json transfert_en_json(const Transfert& t) {
    ordered_json j;
    j["id"] = t.id;
    j["source"] = t.source;
    j["indicatif"] = t.indicatif;
    j["genre"] = t.genre;
    j["offre"] = t.offre;
    j["nom"] = t.nom;
    j["version"] = t.version;
    j["octets"] = t.octets;
    j["sha256"] = t.sha256;
    j["pour"] = t.pour;
    j["fait"] = t.fait;
    j["debit"] = reel_ou_nul(t.debit);
    j["etat"] = t.etat;
    j["erreur"] = ou_nul(t.erreur);
    j["le_ms"] = t.le_ms;
    j["chemin"] = ou_nul(t.chemin);
    j["masque"] = t.masque;
    return j;
}

ordered_json groupe_appareils_en_json(const GroupeAppareils& g) {
    ordered_json j;
    j["cle"] = g.cle;
    j["actif"] = g.actif;
    j["nom"] = g.nom;
    ordered_json appareils = ordered_json::array();
    for (const auto& a : g.appareils) {
        ordered_json e;
        e["appareil"] = a.appareil;
        e["nom"] = a.nom;
        e["vu"] = a.vu;
        e["synchro"] = ou_nul(a.synchro);
        appareils.push_back(std::move(e));
    }
    j["appareils"] = std::move(appareils);
    return j;
}

namespace {

// The message line written directly: a save rewrites every message, and
// building a JSON tree for each costs more than the writing. The output is
// the dump of message_radio_en_json, byte for byte.
class Ligne {
public:
    explicit Ligne(std::string& sortie) : s_(sortie) {}

    void cle(const char* nom) {
        s_ += premier_ ? "{\"" : ",\"";
        premier_ = false;
        s_ += nom;
        s_ += "\":";
    }
    void entier(std::uint64_t v) {
        char tampon[24];
        s_.append(tampon, std::to_chars(tampon, tampon + sizeof tampon, v).ptr);
    }
    void texte(const std::string& t) {
        // nlohmann checks UTF-8 and says why it refuses a text.
        if (!est_utf8_valide(t)) {
            s_ += ordered_json(t).dump();
            return;
        }
        s_ += '"';
        for (const char c : t) {
            switch (c) {
                case '"': s_ += "\\\""; break;
                case '\\': s_ += "\\\\"; break;
                case '\b': s_ += "\\b"; break;
                case '\f': s_ += "\\f"; break;
                case '\n': s_ += "\\n"; break;
                case '\r': s_ += "\\r"; break;
                case '\t': s_ += "\\t"; break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        char u[8];
                        std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(c));
                        s_ += u;
                    } else {
                        s_ += c;
                    }
            }
        }
        s_ += '"';
    }
    void brut(const ordered_json& v) { s_ += v.dump(); }
    void brut(const char* t) { s_ += t; }
    void fin() { s_ += '}'; }

private:
    std::string& s_;
    bool premier_ = true;
};

template <class T>
void entier_ou_nul(Ligne& l, const std::optional<T>& v) {
    if (v)
        l.entier(*v);
    else
        l.brut("null");
}

}  // namespace

std::string ecrire_message_radio(const MessageRadio& m) {
    std::string s;
    s.reserve(256 + m.texte.size());
    Ligne l(s);
    l.cle("id");
    l.entier(m.id);
    l.cle("le_ms");
    l.entier(m.le_ms);
    l.cle("de");
    l.entier(m.de);
    l.cle("vers");
    l.entier(m.vers);
    l.cle("genre");
    l.texte(m.genre);
    l.cle("texte");
    l.texte(m.texte);
    l.cle("position");
    l.brut(position_ou_nul(m.position));
    l.cle("etat");
    l.texte(m.etat);
    l.cle("erreur");
    if (m.erreur)
        l.texte(*m.erreur);
    else
        l.brut("null");
    l.cle("question");
    entier_ou_nul(l, m.question);
    l.cle("reponse");
    if (m.reponse) {
        ordered_json r;
        r["empreinte_index"] = m.reponse->empreinte_index;
        r["passages"] = m.reponse->passages;
        r["refus"] = m.reponse->refus;
        l.brut(r);
    } else {
        l.brut("null");
    }
    l.cle("snr");
    l.brut(f32_ou_nul(m.snr));
    l.cle("numero");
    entier_ou_nul(l, m.numero);
    l.cle("lu");
    l.brut(m.lu ? "true" : "false");
    l.cle("recu_par");
    s += '[';
    for (std::size_t i = 0; i < m.recu_par.size(); ++i) {
        if (i) s += ',';
        l.entier(m.recu_par[i]);
    }
    s += ']';
    l.fin();
    return s;
}
std::string ecrire_objet_enregistre(const ObjetEnregistre& o) { return objet_enregistre_en_json(o).dump(); }
std::string ecrire_groupe_appareils(const GroupeAppareils& g) { return groupe_appareils_en_json(g).dump(); }

std::string ecrire_contacts(const std::vector<Contact>& contacts) {
    ordered_json j = ordered_json::array();
    for (const auto& c : contacts) j.push_back(contact_en_json(c));
    return j.dump();
}

std::string ecrire_transferts(const std::vector<Transfert>& transferts) {
    ordered_json j = ordered_json::array();
    for (const auto& t : transferts) j.push_back(transfert_en_json(t));
    return j.dump();
}

MessageRadio message_radio_depuis_json(const json& v) {
    const Champs c(v, {"id", "le_ms", "de", "vers", "genre", "texte", "position", "etat", "erreur", "question",
                       "reponse", "snr", "numero", "lu", "recu_par"});
    MessageRadio m;
    m.id = entier<std::uint64_t>(c.exiger(0), c.cle(0));
    m.le_ms = entier<std::uint64_t>(c.exiger(1), c.cle(1));
    m.de = entier<std::uint32_t>(c.exiger(2), c.cle(2));
    m.vers = entier<std::uint32_t>(c.exiger(3), c.cle(3));
    m.genre = texte(c.exiger(4), c.cle(4));
    m.texte = texte(c.exiger(5), c.cle(5));
    m.position = position_ou_absent(c, 6);
    m.etat = etat_parmi(c.exiger(7), c.cle(7), etats_message);
    m.erreur = texte_ou_absent(c, 8);
    m.question = entier_ou_absent<std::uint16_t>(c, 9);
    m.reponse = ou_absent(c, 10, [](const json& r, const char*) { return reponse_depuis_json(r); });
    m.snr = f32_ou_absent(c, 11);
    m.numero = entier_ou_absent<std::uint16_t>(c, 12);
    if (const json* lu = c.trouver(13)) m.lu = booleen(*lu, c.cle(13));
    if (const json* r = c.trouver(14)) m.recu_par = entiers<std::uint32_t>(*r, c.cle(14));
    return m;
}

Contact contact_depuis_json(const json& v) {
    const Champs c(v, {"noeud", "indicatif", "vu_le_ms", "position", "statut", "pelmun", "position_le_ms", "snr",
                       "batterie", "secteur", "batterie_le_ms"});
    Contact k;
    k.noeud = entier<std::uint32_t>(c.exiger(0), c.cle(0));
    k.indicatif = texte(c.exiger(1), c.cle(1));
    k.vu_le_ms = entier<std::uint64_t>(c.exiger(2), c.cle(2));
    k.position = position_ou_absent(c, 3);
    k.statut = texte_ou_absent(c, 4);
    if (const json* p = c.trouver(5)) k.pelmun = booleen(*p, c.cle(5));
    k.position_le_ms = entier_ou_absent<std::uint64_t>(c, 6);
    k.snr = f32_ou_absent(c, 7);
    k.batterie = entier_ou_absent<std::uint8_t>(c, 8);
    if (const json* s = c.trouver(9)) k.secteur = booleen(*s, c.cle(9));
    k.batterie_le_ms = entier_ou_absent<std::uint64_t>(c, 10);
    return k;
}

ObjetEnregistre objet_enregistre_depuis_json(const json& v) {
    const Champs c(v, {"objet", "de", "le_ms", "a_diffuser"}, false);
    return {texte(c.exiger(0), c.cle(0)), entier<std::uint32_t>(c.exiger(1), c.cle(1)),
            entier<std::uint64_t>(c.exiger(2), c.cle(2)), booleen(c.exiger(3), c.cle(3))};
}

Transfert transfert_depuis_json(const json& v) {
    const Champs c(v, {"id", "source", "indicatif", "genre", "offre", "nom", "version", "octets", "sha256", "pour",
                       "fait", "debit", "etat", "erreur", "le_ms", "chemin", "masque"});
    Transfert t;
    t.id = texte(c.exiger(0), c.cle(0));
    t.source = entier<std::uint32_t>(c.exiger(1), c.cle(1));
    t.indicatif = texte(c.exiger(2), c.cle(2));
    t.genre = texte(c.exiger(3), c.cle(3));
    t.offre = texte(c.exiger(4), c.cle(4));
    t.nom = texte(c.exiger(5), c.cle(5));
    t.version = texte(c.exiger(6), c.cle(6));
    t.octets = entier<std::uint64_t>(c.exiger(7), c.cle(7));
    if (const json* s = c.trouver(8)) t.sha256 = texte(*s, c.cle(8));
    t.pour = entier<std::uint32_t>(c.exiger(9), c.cle(9));
    t.fait = entier<std::uint64_t>(c.exiger(10), c.cle(10));
    if (const json* d = c.trouver(11)) t.debit = nombre(*d, c.cle(11));
    t.etat = etat_parmi(c.exiger(12), c.cle(12), etats_transfert);
    t.erreur = texte_ou_absent(c, 13);
    t.le_ms = entier<std::uint64_t>(c.exiger(14), c.cle(14));
    t.chemin = texte_ou_absent(c, 15);
    if (const json* m = c.trouver(16)) t.masque = booleen(*m, c.cle(16));
    return t;
}

GroupeAppareils groupe_appareils_depuis_json(const json& v) {
    const Champs c(v, {"cle", "actif", "nom", "appareils"});
    GroupeAppareils g;
    g.cle = texte(c.exiger(0), c.cle(0));
    g.actif = booleen(c.exiger(1), c.cle(1));
    if (const json* n = c.trouver(2)) g.nom = texte(*n, c.cle(2));
    if (const json* a = c.trouver(3)) {
        if (!a->is_array()) throw mauvais_type(c.cle(3), "tableau");
        for (const auto& e : *a) g.appareils.push_back(appareil_depuis_json(e));
    }
    return g;
}

MessageRadio lire_message_radio(std::string_view t) { return message_radio_depuis_json(lire_json_strict(t)); }
Contact lire_contact(std::string_view t) { return contact_depuis_json(lire_json_strict(t)); }
ObjetEnregistre lire_objet_enregistre(std::string_view t) { return objet_enregistre_depuis_json(lire_json_strict(t)); }
Transfert lire_transfert(std::string_view t) { return transfert_depuis_json(lire_json_strict(t)); }
GroupeAppareils lire_groupe_appareils_texte(std::string_view t) {
    return groupe_appareils_depuis_json(lire_json_strict(t));
}

std::string lire_lien_groupe(std::string_view t) {
    const json v = lire_json_strict(t);
    const Champs c(v, {"lien"});
    return texte(c.exiger(0), c.cle(0));
}

std::uint32_t lire_identite(std::string_view t) {
    const json v = lire_json_strict(t);
    const Champs c(v, {"noeud"});
    const auto noeud = entier<std::uint32_t>(c.exiger(0), c.cle(0));
    if (noeud == 0) throw Erreur("clé « noeud » : 0 n'est pas une identité");
    return noeud;
}

ListeLue<Contact> lire_contacts(std::string_view t) { return lire_liste<Contact>(t, contact_depuis_json); }
ListeLue<Transfert> lire_transferts(std::string_view t) { return lire_liste<Transfert>(t, transfert_depuis_json); }

std::optional<std::vector<std::uint8_t>> octets_hexadecimaux(std::string_view t) {
    if (t.size() % 2 != 0) return std::nullopt;
    auto chiffre = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> octets(t.size() / 2);
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const int haut = chiffre(t[2 * i]), bas = chiffre(t[2 * i + 1]);
        if (haut < 0 || bas < 0) return std::nullopt;
        octets[i] = static_cast<std::uint8_t>(haut * 16 + bas);
    }
    return octets;
}

std::string en_hexadecimal(const std::vector<std::uint8_t>& octets) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string t(octets.size() * 2, '0');
    for (std::size_t i = 0; i < octets.size(); ++i) {
        t[2 * i] = chiffres[octets[i] >> 4];
        t[2 * i + 1] = chiffres[octets[i] & 15];
    }
    return t;
}

}  // namespace tarvik::radio
