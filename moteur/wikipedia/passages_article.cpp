// Pruning, sections and cutting of an article, for the assistant's
// Wikipedia excerpts. Each pruning step is one forward pass over the
// article with substring searches on a lower-cased copy made once per step.
#include "moteur/wikipedia/passages_article.h"

#include <array>

#include "moteur/commun/texte.h"
#include "moteur/wikipedia/texte_html.h"

namespace tarvik::wikipedia {

namespace {

constexpr auto npos = std::string_view::npos;

constexpr std::size_t longueur_passage = 1000;  // a piece joins a passage up to this length
constexpr std::size_t longueur_ligne = 1500;    // a longer line is cut into pieces
constexpr std::size_t coupure_min = 333;        // a cut at ". " must fall beyond this byte
constexpr std::size_t passage_min = 80;         // shorter passages are dropped

constexpr std::array<std::string_view, 13> mots_classe = {
    "infobox", "taxobox", "bandeau", "navbox", "thumb", "gallery", "catlinks", "references", "zim-footer",
    "homonymie", "metadata", "noprint", "hatnote"};

constexpr std::array<std::string_view, 12> titres_annexes = {
    "See also",       "Footnotes",      "Voir aussi",      "References",      "Références",        "Bibliography",
    "Bibliographie",  "Liens externes", "External links",  "Further reading", "Articles connexes", "Notes et références"};

std::string minuscules_ascii(std::string_view texte) {
    std::string bas(texte);
    for (char& c : bas)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return bas;
}

// After a tag name in a start or end tag.
bool delimiteur_nom(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>'; }

// After "<h" and its digit.
bool delimiteur_titre(char c) { return c == '\t' || c == '\n' || c == ' ' || c == '>'; }

// The next occurrence of a pattern at or after a position. Asked for
// positions that only grow, as the forward passes do, it searches each byte
// once however many tags ask, so that a text of many "<div" and no ">"
// still takes one pass.
class Prochain {
public:
    Prochain(std::string_view texte, std::string_view motif) : texte_(texte), motif_(motif) {}

    std::size_t depuis(std::size_t position) {
        if (position < depuis_ || (trouve_ != npos && trouve_ < position)) {
            trouve_ = texte_.find(motif_, position);
            depuis_ = position;
        }
        return trouve_;
    }

private:
    std::string_view texte_;
    std::string_view motif_;
    std::size_t depuis_ = npos;  // where the kept answer was searched from
    std::size_t trouve_ = npos;
};

// Tags of one name on the lower-cased text: "<name" or "</name" followed by
// a name delimiter, each running to its first ">" or to the end.
class Balises {
public:
    Balises(std::string_view bas, std::string_view nom)
        : bas_(bas), ouvre_("<" + std::string(nom)), ferme_("</" + std::string(nom)), chevrons_(bas, ">") {}

    std::size_t ouverture(std::size_t depuis) const { return chercher(ouvre_, depuis); }
    std::size_t fermeture(std::size_t depuis) const { return chercher(ferme_, depuis); }

    // Just after the ">" that ends the tag starting at `debut`, or the end of the text.
    std::size_t fin(std::size_t debut) {
        const std::size_t chevron = chevrons_.depuis(debut);
        return chevron == npos ? bas_.size() : chevron + 1;
    }

    bool se_ferme_seule(std::size_t debut) {
        const std::size_t chevron = chevrons_.depuis(debut);
        return chevron != npos && chevron > debut && bas_[chevron - 1] == '/';
    }

    // Just after the element whose start tag begins at `debut`: nested start
    // tags of the name count one level deeper, end tags one level up.
    std::size_t fin_d_element(std::size_t debut) {
        std::size_t profondeur = 1;
        std::size_t position = fin(debut);
        std::size_t o = ouverture(position);
        std::size_t f = fermeture(position);
        while (f != npos) {
            if (o != npos && o < f) {
                if (!se_ferme_seule(o)) ++profondeur;
                position = fin(o);
            } else {
                position = fin(f);
                if (--profondeur == 0) return position;
            }
            if (o != npos && o < position) o = ouverture(position);
            if (f < position) f = fermeture(position);
        }
        return bas_.size();
    }

private:
    std::size_t chercher(const std::string& motif, std::size_t depuis) const {
        for (std::size_t p = bas_.find(motif, depuis); p != npos; p = bas_.find(motif, p + 1))
            if (p + motif.size() < bas_.size() && delimiteur_nom(bas_[p + motif.size()])) return p;
        return npos;
    }

    std::string_view bas_;
    std::string ouvre_;
    std::string ferme_;
    Prochain chevrons_;
};

// `texte` without the `nom` elements whose start tag, [debut, fin) of the
// lower-cased copy `bas`, `a_retirer` accepts. A start tag ending "/>" is
// no element.
template <typename Critere>
std::string retirer_elements(std::string_view texte, std::string_view bas, std::string_view nom, Critere&& a_retirer) {
    Balises balises(bas, nom);
    std::string sortie;
    sortie.reserve(texte.size());
    std::size_t copie = 0;
    for (std::size_t p = balises.ouverture(0); p != npos;) {
        if (balises.se_ferme_seule(p) || !a_retirer(p, balises.fin(p))) {
            p = balises.ouverture(p + 1);
            continue;
        }
        sortie.append(texte.substr(copie, p - copie));
        copie = balises.fin_d_element(p);
        p = balises.ouverture(copie);
    }
    sortie.append(texte.substr(copie));
    return sortie;
}

template <typename Critere>
std::string retirer_elements(std::string_view texte, std::string_view nom, Critere&& a_retirer) {
    const std::string bas = minuscules_ascii(texte);
    return retirer_elements(texte, bas, nom, a_retirer);
}

// Every "<img" start tag, from its "<" through its ">".
std::string sans_images(std::string_view texte) {
    const std::string bas = minuscules_ascii(texte);
    Balises images(bas, "img");
    std::string sortie;
    sortie.reserve(texte.size());
    std::size_t copie = 0;
    for (std::size_t p = images.ouverture(0); p != npos; p = images.ouverture(copie)) {
        sortie.append(texte.substr(copie, p - copie));
        copie = images.fin(p);
    }
    sortie.append(texte.substr(copie));
    return sortie;
}

// A start tag whose class="..." value holds one of the class words. The
// answer is kept for the last attribute seen: start tags that share it
// (no ">" between them) share the answer too.
class ClasseElaguee {
public:
    explicit ClasseElaguee(std::string_view bas) : bas_(bas), attributs_(bas, "class=\""), guillemets_(bas, "\"") {}

    bool operator()(std::size_t debut, std::size_t fin) {
        const std::size_t attribut = attributs_.depuis(debut);
        if (attribut == npos || attribut >= fin) return false;
        if (attribut == dernier_) return reponse_;
        dernier_ = attribut;
        const std::size_t valeur = attribut + 7;
        const std::size_t guillemet = guillemets_.depuis(valeur);
        reponse_ = false;
        if (guillemet == npos || guillemet >= fin) return reponse_;
        const std::string_view classes = bas_.substr(valeur, guillemet - valeur);
        for (auto mot : mots_classe)
            if (classes.find(mot) != npos) reponse_ = true;
        return reponse_;
    }

private:
    std::string_view bas_;
    Prochain attributs_;
    Prochain guillemets_;
    std::size_t dernier_ = npos;
    bool reponse_ = false;
};

std::string elaguer_article(std::string_view html) {
    const auto toujours = [](std::size_t, std::size_t) { return true; };
    std::string texte = retirer_elements(html, "table", toujours);
    texte = retirer_elements(texte, "figure", toujours);
    texte = elaguer_html(texte, "div");
    texte = elaguer_html(texte, "ul");
    const std::string bas = minuscules_ascii(texte);
    Prochain marque(bas, "noexcerpt");
    texte = retirer_elements(texte, bas, "p", [&](std::size_t debut, std::size_t fin) {
        const std::size_t q = marque.depuis(debut);
        return q != npos && q + 9 <= fin;
    });
    return sans_images(texte);
}

struct Titre {
    std::size_t debut = 0;
    std::size_t fin = 0;
    int niveau = 0;
    std::string texte;
};

std::vector<Titre> titres_de(std::string_view texte) {
    const std::string bas = minuscules_ascii(texte);
    std::vector<Titre> titres;
    Prochain fermetures[] = {{bas, "</h2>"}, {bas, "</h3>"}, {bas, "</h4>"}};
    for (std::size_t p = bas.find("<h"); p != npos;) {
        const char chiffre = p + 3 < bas.size() ? bas[p + 2] : '\0';
        if (chiffre < '2' || chiffre > '4' || !delimiteur_titre(bas[p + 3])) {
            p = bas.find("<h", p + 1);
            continue;
        }
        const std::size_t f = fermetures[chiffre - '2'].depuis(p + 3);
        const std::size_t fin = f == npos ? p + 3 : f + 5;
        titres.push_back({p, fin, chiffre - '0', reduire_blancs(texte_de_html(texte.substr(p, fin - p)))});
        p = bas.find("<h", fin);
    }
    return titres;
}

bool est_annexe(std::string_view titre) {
    for (auto a : titres_annexes)
        if (a == titre) return true;
    return false;
}

bool continuation_utf8(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A line as the pieces that join passages: whole up to 1500 bytes, else cut
// after the last ". " of each 1000 bytes when that falls beyond byte 333.
void morceaux_de_ligne(std::string_view ligne, std::vector<std::string>& morceaux) {
    if (ligne.size() <= longueur_ligne) {
        morceaux.emplace_back(ligne);
        return;
    }
    std::string_view reste = ligne;
    while (reste.size() > longueur_passage) {
        std::size_t k = longueur_passage;
        while (k > longueur_passage - 3 && continuation_utf8(reste[k])) --k;
        const std::size_t point = reste.substr(0, k).rfind(". ");
        const std::size_t coupe = (point != npos && point + 1 > coupure_min) ? point + 1 : k;
        morceaux.emplace_back(rogner_blancs_vue(reste.substr(0, coupe)));
        // The line is trimmed, so trimming the rest only drops its leading blanks.
        reste = rogner_blancs_vue(reste.substr(coupe));
    }
    morceaux.emplace_back(reste);
}

// Appends the passages of one section; false once the result is full.
bool couper_section(std::string_view html, const std::optional<std::string>& libelle, bool tete, std::string_view titre,
                    std::vector<PassageArticle>& resultat) {
    const std::string texte = texte_de_html(html);
    std::vector<std::string> morceaux;
    for (std::size_t debut = 0; debut < texte.size();) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == npos) fin = texte.size();
        std::string_view ligne = std::string_view(texte).substr(debut, fin - debut);
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        debut = fin + 1;
        if (tete && rogner_blancs_vue(ligne) == titre) continue;
        morceaux_de_ligne(ligne, morceaux);
    }
    std::vector<std::string> passages;
    std::string courant;
    for (auto& m : morceaux) {
        if (!courant.empty() && courant.size() + m.size() > longueur_passage) {
            passages.push_back(std::move(courant));
            courant = std::move(m);
        } else {
            if (!courant.empty()) courant += '\n';
            courant += m;
        }
    }
    passages.push_back(std::move(courant));
    for (auto& p : passages) {
        if (p.size() < passage_min) continue;
        if (resultat.size() == passages_max) return false;
        resultat.push_back({libelle, std::move(p)});
    }
    return resultat.size() < passages_max;
}

}  // namespace

std::string elaguer_html(std::string_view html, std::string_view balise) {
    const std::string bas = minuscules_ascii(html);
    return retirer_elements(html, bas, balise, ClasseElaguee(bas));
}

std::vector<PassageArticle> passages_d_article(std::string_view html, std::string_view titre) {
    const std::string texte = elaguer_article(html);
    const std::string_view vue = texte;
    const std::vector<Titre> titres = titres_de(vue);
    std::vector<PassageArticle> resultat;
    const std::size_t fin_tete = titres.empty() ? vue.size() : titres.front().debut;
    if (!couper_section(vue.substr(0, fin_tete), std::nullopt, true, titre, resultat)) return resultat;
    std::optional<std::string> niveau_2;
    for (std::size_t i = 0; i < titres.size(); ++i) {
        const Titre& t = titres[i];
        if (est_annexe(t.texte)) {
            if (t.niveau == 2) break;
            continue;
        }
        std::string libelle = t.texte;
        if (t.niveau == 2) niveau_2 = t.texte;
        else if (niveau_2) libelle = *niveau_2 + ", " + t.texte;
        const std::size_t fin = i + 1 < titres.size() ? titres[i + 1].debut : vue.size();
        if (!couper_section(vue.substr(t.fin, fin - t.fin), libelle, false, titre, resultat)) break;
    }
    return resultat;
}

}  // namespace tarvik::wikipedia
