// The XML pull reader alone: the events it reports, what it skips, and
// where it says a text stops being XML.
#include "moteur/carte/lecteur_xml.h"

#include <gtest/gtest.h>

namespace tarvik::carte {
namespace {

// The events as one line each: "<nom a=v", ">nom" for an end, "'texte'".
std::string evenements_xml(std::string_view texte) {
    // An ErreurXml thrown by suivant() passes straight through to the caller and the lines
    // gathered so far are lost with it; the fault cases below rely on that.
    LecteurXml l(texte);
    std::string s;
    for (;;) {
        switch (l.suivant()) {
        case EvenementXml::debut:
            s += "<" + std::string(l.nom());
            // Attribute values are printed through brut, as written in the text: &lt;2 stays
            // &lt;2, while t&amp;u comes out of texte() as t&u.
            for (const auto& a : l.attributs()) s += " " + std::string(a.nom) + "=" + std::string(a.brut);
            s += "\n";
            break;
        case EvenementXml::fin:
            s += ">" + std::string(l.nom()) + "\n";
            break;
        case EvenementXml::texte:
            s += "'" + l.texte() + "'\n";
            break;
        case EvenementXml::fin_document:
            return s;
        }
    }
}

TEST(LecteurXml, EventsOfWellFormedTexts) {
    struct Cas {
        const char* texte;
        const char* attendu;
    };
    // A self-closing <b/> must give both a start and an end. A comment cuts a run of text in two,
    // so x and y arrive as separate events. &#65; and &#x42; decode to A and B, but a named
    // reference the reader does not know stays as written. In the DOCTYPE, a ]> inside quotes or a
    // comment must not close the subset.
    const Cas cas[] = {
        {"<a x='1' y = \"&lt;2\"><b/>t&amp;u</a>", "<a x=1 y=&lt;2\n<b\n>b\n't&u'\n>a\n"},
        {"<?xml version='1.0'?><!-- c --><a><?pi x?>x<!-- y -->y</a>", "<a\n'x'\n'y'\n>a\n"},
        {"<a><![CDATA[<&>]]></a>", "<a\n'<&>'\n>a\n"},
        {"<a>&#65;&#x42;&eacute;&foo-bar;</a>", "<a\n'AB&eacute;&foo-bar;'\n>a\n"},
        {"<!DOCTYPE a [<!ENTITY x \"]>\"> <!-- ]> -->]><a>&x;</a>", "<a\n'&x;'\n>a\n"},
        {"<p:a\txmlns:p='u'\n><p:b></p:b ></p:a>", "<p:a xmlns:p=u\n<p:b\n>p:b\n>p:a\n"},
        {"<a><b>", "<a\n<b\n"},  // open elements are the caller's to name
    };
    for (const auto& c : cas) EXPECT_EQ(evenements_xml(c.texte), c.attendu) << c.texte;
    // The reader keeps the prefix in the names it reports, as p:b shows above; nom_local is what
    // drops it.
    EXPECT_EQ(nom_local("gpx:wpt"), "wpt");
    EXPECT_EQ(nom_local("wpt"), "wpt");
}

TEST(LecteurXml, FaultsWithTheirOffset) {
    struct Cas {
        const char* texte;
        std::size_t position;
        const char* description;
    };
    // Offsets count from 0. An unclosed tag, comment or CDATA section is reported where it opens,
    // but an unclosed attribute value where the value begins: in <a x='1 that is 6, just after the
    // quote. References to code point 0, to a surrogate such as D800 or beyond 10FFFF are refused.
    const Cas cas[] = {
        {"<a></b>", 3, "balise de fin « b » à la place de celle de « a »"},
        {"</a>", 0, "balise de fin « a » sans balise de début"},
        {"<a", 0, "balise « a » non terminée"},
        {"<a x=1/>", 5, "valeur entre guillemets attendue pour l'attribut « x »"},
        {"<a x='1'y='2'/>", 8, "blanc attendu avant un attribut"},
        {"<a x='<'/>", 6, "« < » dans la valeur de l'attribut « x »"},
        {"<a x='1", 6, "valeur de l'attribut « x » non terminée"},
        {"<a>&#0;</a>", 3, "référence de caractère invalide « &#0; »"},
        {"<a>&#xD800;</a>", 3, "référence de caractère invalide « &#xD800; »"},
        {"<a>&#x110000;</a>", 3, "référence de caractère invalide « &#x110000; »"},
        {"<a>a & b</a>", 5, "référence sans « ; »"},
        {"<a>a & b;</a>", 5, "référence mal écrite"},
        {"<a>&amp</a>", 3, "référence sans « ; »"},
        {"<a><!-- x", 3, "commentaire non terminé"},
        {"<a><![CDATA[x", 3, "section CDATA non terminée"},
        {"<?xml", 0, "instruction de traitement non terminée"},
        {"<!DOCTYPE a [", 0, "DOCTYPE non terminé"},
        {"<!ELEMENT a>", 0, "déclaration inconnue"},
        {"<1a/>", 1, "balise sans nom valide"},
        {"<a/ >", 2, "« / » inattendu dans une balise"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        try {
            evenements_xml(c.texte);
            // Reached only when no fault was thrown. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepté";
        } catch (const ErreurXml& e) {
            EXPECT_EQ(e.position(), c.position);
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

}  // namespace
}  // namespace tarvik::carte
