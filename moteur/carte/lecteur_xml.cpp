// The pull reader: one pass over the text, no copy of it, a stack of the
// open names to check that each end tag closes the innermost one.
#include "moteur/carte/lecteur_xml.h"

#include <charconv>
#include <cstdint>

namespace tarvik::carte {

namespace {

// Reads XML text from front to back and hands it to the caller one event at a time. Each call to
// suivant either reports the pending end of an empty-element tag, gathers text up to the next "<",
// or lets balise deal with the markup there. Names and raw attribute values are views into the
// input, which must therefore outlive the reader and those views. Text is copied to a buffer
// reused by the next text event. A stack of open names ties each end tag to its start tag, and
// faults are thrown with their byte offset.
bool est_blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What ends a name: white space and the marks of the tag syntax.
bool finit_nom(char c) {
    return est_blanc(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'' || c == '&' ||
           c == ';' || c == '?' || c == '!';
}

// Any byte from 0x80 up is accepted, so names with accents or other scripts pass without being
// decoded. Digits, "-" and "." can't begin a name but may follow, as finit_nom does not stop at
// them.
bool commence_nom(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

// 0x20AC takes the three-byte branch and gives E2 82 AC. The range is not checked here:
// resoudre_references has already refused zero, surrogates and values above 0x10FFFF.
void ajouter_utf8(std::uint32_t c, std::string& s) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// "gpx:trk" gives "trk"; a name without ":" is returned whole.
std::string_view nom_local(std::string_view nom) {
    const auto deux_points = nom.rfind(':');
    return deux_points == std::string_view::npos ? nom : nom.substr(deux_points + 1);
}

// Appends without clearing sortie, so the caller empties it if needed. When a reference is
// refused, the text before it has already been appended.
void resoudre_references(std::string_view brut, std::size_t position, std::string& sortie) {
    std::size_t i = 0;
    while (i < brut.size()) {
        const auto esperluette = brut.find('&', i);
        if (esperluette == std::string_view::npos) {
            sortie.append(brut.substr(i));
            return;
        }
        sortie.append(brut.substr(i, esperluette - i));
        const auto point_virgule = brut.find(';', esperluette + 1);
        // Offset in the whole document, not in brut, so that the error points at the "&" itself.
        const std::size_t ici = position + esperluette;
        if (point_virgule == std::string_view::npos) throw ErreurXml(ici, "référence sans « ; »");
        const std::string_view nom = brut.substr(esperluette + 1, point_virgule - esperluette - 1);
        if (nom.empty()) throw ErreurXml(ici, "référence vide");
        if (nom.front() == '#') {
            std::string_view chiffres = nom.substr(1);
            int base = 10;
            // Only a lower-case "x" announces hexadecimal: "&#x41;" and "&#65;" both give "A",
            // while "&#X41;" fails as a decimal number.
            if (!chiffres.empty() && chiffres.front() == 'x') {
                base = 16;
                chiffres.remove_prefix(1);
            }
            std::uint32_t c = 0;
            const auto [fin, ec] = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), c, base);
            // from_chars stops at the first character that is not a digit, so the end is compared
            // too: "&#12a;" would otherwise pass as 12. A number too large for 32 bits is caught
            // through ec.
            const bool valide = !chiffres.empty() && ec == std::errc() && fin == chiffres.data() + chiffres.size() &&
                                c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
            if (!valide) throw ErreurXml(ici, "référence de caractère invalide « &" + std::string(nom) + "; »");
            ajouter_utf8(c, sortie);
        } else if (nom == "lt") {
            sortie += '<';
        } else if (nom == "gt") {
            sortie += '>';
        } else if (nom == "amp") {
            sortie += '&';
        } else if (nom == "apos") {
            sortie += '\'';
        } else if (nom == "quot") {
            sortie += '"';
        } else {
            // Tells an unknown entity from a stray "&": in "a & b; c" the name would be " b", and
            // its blank makes it an error.
            for (char c : nom)
                if (finit_nom(c)) throw ErreurXml(ici, "référence mal écrite");
            sortie.append(brut.substr(esperluette, point_virgule - esperluette + 1));
        }
        // Goes on after the ";" in the input and never rereads the output, so "&amp;lt;" gives the
        // text "&lt;" and not "<".
        i = point_virgule + 1;
    }
}

void LecteurXml::passer_blancs() {
    while (i_ < texte_.size() && est_blanc(texte_[i_])) ++i_;
}

// quoi opens the error message, saying which kind of name was expected. On success i_ rests on the
// character that ended the name, or at the end of the text.
std::string_view LecteurXml::lire_nom(const char* quoi) {
    const std::size_t debut = i_;
    if (i_ >= texte_.size() || !commence_nom(texte_[i_])) throw ErreurXml(i_, std::string(quoi) + " sans nom valide");
    while (i_ < texte_.size() && !finit_nom(texte_[i_])) ++i_;
    return texte_.substr(debut, i_ - debut);
}

EvenementXml LecteurXml::suivant() {
    // The start of an empty-element tag was reported by the previous call. The name is popped only
    // now, so ouverts() still listed the element at its start event, and nom() still gives its
    // name for this end.
    if (fin_a_rendre_) {
        fin_a_rendre_ = false;
        pile_.pop_back();
        return EvenementXml::fin;
    }
    while (i_ < texte_.size()) {
        if (texte_[i_] == '<') {
            const auto e = balise();
            // Here fin_document means something was skipped, not that the text is over; the loop
            // then looks for the next event.
            if (e != EvenementXml::fin_document) return e;
            continue;
        }
        const auto chevron = texte_.find('<', i_);
        const std::size_t fin = chevron == std::string_view::npos ? texte_.size() : chevron;
        // Each stretch of text is its own event: "a<!--x-->b" yields "a", then "b", so a caller
        // wanting the full content has to join them.
        morceau_.clear();
        resoudre_references(texte_.substr(i_, fin - i_), i_, morceau_);
        i_ = fin;
        return EvenementXml::texte;
    }
    return EvenementXml::fin_document;
}

// At a "<": a tag is an event; a comment, an instruction or a DOCTYPE is
// skipped and answered fin_document, which the caller reads as "go on".
EvenementXml LecteurXml::balise() {
    // Kept because i_ moves on: an unterminated or mismatched construct is reported where it
    // opens.
    const std::size_t debut = i_;
    const std::string_view reste = texte_.substr(i_);
    auto passer_jusqua = [&](std::string_view fin, const char* refus) {
        const auto j = texte_.find(fin, i_);
        if (j == std::string_view::npos) throw ErreurXml(debut, refus);
        i_ = j + fin.size();
    };
    if (reste.starts_with("<?")) {
        i_ += 2;
        passer_jusqua("?>", "instruction de traitement non terminée");
        return EvenementXml::fin_document;
    }
    if (reste.starts_with("<!--")) {
        // Steps over the opening mark before searching, so the dashes of "<!-->" can't also serve
        // as the closing mark.
        i_ += 4;
        passer_jusqua("-->", "commentaire non terminé");
        return EvenementXml::fin_document;
    }
    if (reste.starts_with("<![CDATA[")) {
        i_ += 9;
        const auto j = texte_.find("]]>", i_);
        if (j == std::string_view::npos) throw ErreurXml(debut, "section CDATA non terminée");
        // Copied without resolving references: "&amp;" inside a CDATA section stays five
        // characters.
        morceau_.assign(texte_.substr(i_, j - i_));
        i_ = j + 3;
        return EvenementXml::texte;
    }
    if (reste.starts_with("<!DOCTYPE")) {
        passer_doctype(debut);
        return EvenementXml::fin_document;
    }
    // Must come after the comment, CDATA and DOCTYPE tests, which begin with the same two
    // characters.
    if (reste.starts_with("<!")) throw ErreurXml(debut, "déclaration inconnue");
    if (reste.starts_with("</")) {
        i_ += 2;
        nom_ = lire_nom("balise de fin");
        passer_blancs();
        if (i_ >= texte_.size() || texte_[i_] != '>') throw ErreurXml(i_, "balise de fin « " + std::string(nom_) + " » non terminée");
        ++i_;
        if (pile_.empty()) throw ErreurXml(debut, "balise de fin « " + std::string(nom_) + " » sans balise de début");
        if (pile_.back() != nom_)
            throw ErreurXml(debut, "balise de fin « " + std::string(nom_) + " » à la place de celle de « " +
                                       std::string(pile_.back()) + " »");
        // The element has left ouverts() by the time its end is reported. attributs() is left
        // alone and still holds those of the last start tag.
        pile_.pop_back();
        return EvenementXml::fin;
    }
    ++i_;
    nom_ = lire_nom("balise");
    attributs_.clear();
    for (;;) {
        // Remembered to require white space before each attribute: a="1"b="2" is refused, while
        // the blanks before ">" or "/>" remain optional.
        const std::size_t avant_blancs = i_;
        passer_blancs();
        if (i_ >= texte_.size()) throw ErreurXml(debut, "balise « " + std::string(nom_) + " » non terminée");
        const char c = texte_[i_];
        if (c == '>') {
            ++i_;
            pile_.push_back(nom_);
            return EvenementXml::debut;
        }
        if (c == '/') {
            if (i_ + 1 >= texte_.size() || texte_[i_ + 1] != '>') throw ErreurXml(i_, "« / » inattendu dans une balise");
            i_ += 2;
            pile_.push_back(nom_);
            // One tag makes two events: the start is returned now, and this flag makes the next
            // call to suivant return the end before reading further.
            fin_a_rendre_ = true;
            return EvenementXml::debut;
        }
        if (i_ == avant_blancs) throw ErreurXml(i_, "blanc attendu avant un attribut");
        const std::string_view nom = lire_nom("attribut");
        passer_blancs();
        if (i_ >= texte_.size() || texte_[i_] != '=') throw ErreurXml(i_, "« = » attendu après l'attribut « " + std::string(nom) + " »");
        ++i_;
        passer_blancs();
        if (i_ >= texte_.size() || (texte_[i_] != '"' && texte_[i_] != '\''))
            throw ErreurXml(i_, "valeur entre guillemets attendue pour l'attribut « " + std::string(nom) + " »");
        const char guillemet = texte_[i_++];
        // Only the same kind of quote closes the value, so "l'eau" in double quotes is read whole.
        // A ">" may appear in a value; a "<" may not.
        const auto fin = texte_.find(guillemet, i_);
        if (fin == std::string_view::npos) throw ErreurXml(i_, "valeur de l'attribut « " + std::string(nom) + " » non terminée");
        const std::string_view valeur = texte_.substr(i_, fin - i_);
        if (const auto chevron = valeur.find('<'); chevron != std::string_view::npos)
            throw ErreurXml(i_ + chevron, "« < » dans la valeur de l'attribut « " + std::string(nom) + " »");
        attributs_.push_back({nom, valeur});
        i_ = fin + 1;
    }
}

// Passed over whole: quoted literals, comments and the internal subset in
// brackets may all hold a ">".
void LecteurXml::passer_doctype(std::size_t debut) {
    i_ += 9;
    // Depth of open brackets; a ">" ends the DOCTYPE only at zero. In <!DOCTYPE a [<!ENTITY b
    // "c">]> the first ">" is met at depth 1 and passed over.
    int crochets = 0;
    while (i_ < texte_.size()) {
        const char c = texte_[i_];
        if (c == '"' || c == '\'') {
            const auto fin = texte_.find(c, i_ + 1);
            if (fin == std::string_view::npos) break;
            i_ = fin + 1;
        } else if (texte_.substr(i_).starts_with("<!--")) {
            // Comments are jumped in one step, so an apostrophe inside one is not taken for the
            // start of a quoted literal.
            const auto fin = texte_.find("-->", i_ + 4);
            if (fin == std::string_view::npos) break;
            i_ = fin + 3;
        } else if (c == '[') {
            ++crochets;
            ++i_;
        } else if (c == ']') {
            // A "]" without its "[" leaves the depth at zero, where a negative count would keep
            // the closing ">" from being recognised.
            if (crochets > 0) --crochets;
            ++i_;
        } else if (c == '>' && crochets == 0) {
            ++i_;
            return;
        } else {
            ++i_;
        }
    }
    // Reached when the text runs out, and also from the breaks above, for a literal or a comment
    // left open.
    throw ErreurXml(debut, "DOCTYPE non terminé");
}

}  // namespace tarvik::carte
