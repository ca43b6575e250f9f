// A small XML pull reader for files other tools wrote (GPX). It reports
// start tags (an empty-element tag as a start then an end), end tags and
// text; comments, processing instructions, the declaration and a DOCTYPE
// are skipped. Nothing is ever expanded or loaded: a DTD is passed over,
// and a reference to an entity it does not know stays in the text as
// written ("&nom;"). Positions are byte offsets in the text it reads.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::carte {

// A text that is not XML: where it was noticed and what was wrong.
class ErreurXml : public std::exception {
public:
    ErreurXml(std::size_t position, std::string description)
        : position_(position), description_(std::move(description)) {}
    std::size_t position() const { return position_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::size_t position_;
    std::string description_;
};

struct AttributXml {
    std::string_view nom;   // as written, prefix included
    std::string_view brut;  // the value between its quotes, references unresolved
};

enum class EvenementXml { debut, fin, texte, fin_document };

class LecteurXml {
public:
    explicit LecteurXml(std::string_view texte) : texte_(texte) {}

    // The next event; at the end of the text, fin_document (elements still
    // open are left to the caller, who knows how to name the fault).
    EvenementXml suivant();

    // For debut and fin: the name as written. For debut: its attributes.
    std::string_view nom() const { return nom_; }
    const std::vector<AttributXml>& attributs() const { return attributs_; }
    // For texte: character data with its references resolved, or a CDATA
    // section's content as it is.
    const std::string& texte() const { return morceau_; }
    // Elements open after the last event, innermost last.
    const std::vector<std::string_view>& ouverts() const { return pile_; }
    std::size_t position() const { return i_; }

private:
    EvenementXml balise();
    void passer_doctype(std::size_t debut);
    std::string_view lire_nom(const char* quoi);
    void passer_blancs();

    std::string_view texte_;
    std::size_t i_ = 0;
    bool fin_a_rendre_ = false;  // the end of an empty-element tag, still to report
    std::string_view nom_;
    std::vector<AttributXml> attributs_;
    std::string morceau_;
    std::vector<std::string_view> pile_;
};

// Appends `brut` to `sortie` with character references and the five
// predefined entities resolved; other entity references stay as written.
// `position` is where `brut` starts, for the error.
void resoudre_references(std::string_view brut, std::size_t position, std::string& sortie);

// The local part of a name: what follows its last ":".
std::string_view nom_local(std::string_view nom);

}  // namespace tarvik::carte
