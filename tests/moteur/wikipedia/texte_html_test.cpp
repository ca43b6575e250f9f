#include "moteur/wikipedia/texte_html.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "tests/kit/chemins.h"

namespace tarvik::wikipedia {
namespace {

struct Cas {
    std::string entree;
    std::string attendu;
};

TEST(CorpsHtml, TakesWhatLiesBetweenTheBodyTagsOrTheWholeText) {
    const Cas cas[] = {
        {"<h2>Section</h2><p>x</p>", "<h2>Section</h2><p>x</p>"},  // a fragment
        {"<html><head><title>T</title></head><body><p>x</p></body></html>", "<p>x</p>"},
        {"<head><script>s()</script></head><BODY CLASS=\"mw\" dir=\"ltr\">corps</BODY>", "corps"},
        {"<Body>corps</body>", "corps"},
        // Neither "</body>" nor "</BODY>": the body runs to the end.
        {"<body>corps</Body><p>fin</p>", "corps</Body><p>fin</p>"},
        // The last end tag counts; "</BODY>" only when there is no "</body>".
        {"<body>a</body>b</body>", "a</body>b"},
        {"<body>a</BODY>b</body>", "a</BODY>b"},
        // An end tag before the start runs the body to the end.
        {"</body><body>b", "b"},
        {"<body class=\"x\"", "<body class=\"x\""},  // no ">": the whole text
        {"<tbody><tr></tr></tbody>", "<tbody><tr></tr></tbody>"},
        {"", ""},
    };
    for (const Cas& c : cas) EXPECT_EQ(corps_html(c.entree), c.attendu) << c.entree;
}

TEST(EntitesHtml, DecodesTheKnownReferencesAndCopiesTheRestAsWritten) {
    const Cas cas[] = {
        {"a&lt;b", "a<b"},
        {"&gt;&amp;&quot;&apos;", ">&\"'"},
        {"&amp;lt;", "&lt;"},  // decoded once only
        {"a&nbsp;b&#160;c", "a b c"},  // ordinary spaces, not U+00A0
        {"&eacute;", "&eacute;"},
        {"&LT;", "&LT;"},
        {"&#233;&#xE9;&#XE9;&#xe9;", "éééé"},
        {"&#+233;&#x+e9;", "éé"},
        {"&#xD800;", "&#xD800;"},
        {"&#xDFFF;", "&#xDFFF;"},
        {"&#x10FFFF;", "\U0010FFFF"},
        {"&#x110000;", "&#x110000;"},
        {"&#0;", "\uFFFD"},  // never a NUL byte
        {"&#x0;", "\uFFFD"},
        {"&#;&#x;&#+;&#x+;&#++1;&#-1;&#1a;", "&#;&#x;&#+;&#x+;&#++1;&#-1;&#1a;"},
        // At most 9 bytes between "&" and ";".
        {"&#00000233;", "é"},
        {"&#000000233;", "&#000000233;"},
        {"& x;&&lt;&", "& x;&<&"},
        {"&lt", "&lt"},
        {"", ""},
    };
    for (const Cas& c : cas) {
        std::string sortie = "[";
        entites_html(c.entree, sortie);
        EXPECT_EQ(sortie, "[" + c.attendu) << c.entree;
    }
}

TEST(TexteDeHtml, GivesOneTrimmedLinePerBlockWithoutMarkup) {
    const Cas cas[] = {
        {"<h2>Histoire</h2>", "Histoire"},
        {"<html><head><title>Titre</title><script>x()</script></head><body><p>Corps</p></body></html>", "Corps"},
        {"<BODY class=\"x\"><P>Un</P><p>deux</p></BODY>", "Un\ndeux"},
        {"<body><p>a</p></Body><p>b</p>", "a\nb"},
        {"un<br>deux<br/>trois<BR />quatre", "un\ndeux\ntrois\nquatre"},
        {"<p></p><p> mot </p><div>\n \t</div>", "mot"},
        {"a &nbsp; &#160;b", "a b"},
        {"a\u00a0\u2003b\r\n c \u2028 d ", "a b\nc d"},
        {"a&lt;b", "a<b"},
        {"a&#0;b", "a\uFFFDb"},
        {"a&#10;b", "a\nb"},
        // Skipped elements, in any case, with their content.
        {"<p>a<script>var p = '<p>';</script>b</p>", "ab"},
        {"a<STYLE>p { color: red }</Style>b<noscript>n</noscript><template><p>t</p></template>", "ab"},
        {"x<math><mi>y</mi></math>z", "xz"},
        {"Eau<sup id=\"cite_ref-1\" class=\"reference\"><a href=\"#cite_note-1\">[1]</a></sup> potable", "Eau potable"},
        {"<sup class=\"reference\">[<sup>1</sup>]</sup>suite", "suite"},
        {"10 m<sup>2</sup>", "10 m2"},  // an exponent stays
        {"a<svg><svg><text>x</text></svg><text>y</text></svg>b", "ab"},
        {"a <svg/> b", "a b"},  // self-closing: nothing skipped
        {"a<script>b", "a"},    // an unterminated skipped element drops the rest
        // Images: the alt text between spaces, decoded.
        {"Voir<img src=\"c.png\" alt=\"Carte &amp; légende\">ici", "Voir Carte & légende ici"},
        {"Voir <img src=\"c.png\"> ici<img alt=\"\">", "Voir ici"},
        {"Voir <img alt='simple'> ici", "Voir ici"},
        // Comments, and what is unterminated.
        {"a<!-- <p>b</p> -->c", "ac"},
        {"a<!-- b", "a"},
        {"a<p b", "a"},
        {"a<span>b</span><b>c</b>", "abc"},
        {"", ""},
    };
    for (const Cas& c : cas) EXPECT_EQ(texte_de_html(c.entree), c.attendu) << c.entree;
}

TEST(TexteDeHtml, EachOfTheBlockTagsBreaksTheLine) {
    const char* blocs[] = {"p",  "div", "br", "li", "ul", "ol", "dl", "dd",    "dt",      "h1",      "h2",         "h3",
                           "h4", "h5",  "h6", "tr", "td", "th", "table", "caption", "section", "figcaption", "blockquote",
                           "pre", "details", "summary"};
    for (const std::string b : blocs) {
        for (const std::string& balise : {"<" + b + ">", "</" + b + ">", "<" + b + "/>", "<" + b + " class=\"x\">"})
            EXPECT_EQ(texte_de_html("a" + balise + "b"), "a\nb") << balise;
    }
    for (const char* autre : {"<span>", "<a href=\"x\">", "<figure>", "<header>", "<hr>", "<h7>", "<tbodyx>"})
        EXPECT_EQ(texte_de_html(std::string("a") + autre + "b"), "ab") << autre;
}

TEST(MotifSansAccents, LowerCasesAndFoldsTheTableLetters) {
    const Cas cas[] = {
        {"Élève", "eleve"},
        {"L’été", "l'ete"},
        {"‘ʼ'", "'''"},
        {"cœur ŒUVRE", "coeur oeuvre"},
        {"ÆSOPE", "aesope"},
        {"Straße", "strasse"},
        {"mot_clé", "mot cle"},
        {"Ñandú", "nandu"},
        {"ÀÂÄÁÃÅ ÇÉÈÊË ÎÏÍÌ ÔÖÓÒÕØ ÙÛÜÚ ŸÝÿý", "aaaaaa ceeee iiii oooooo uuuu yyyy"},
        {"ł ŁÓDŹ", "ł łodź"},  // outside the table: lower-cased only
        // Full lower-case mappings, as Python's str.lower() gives them.
        {"İ", "i\u0307"},
        {"ẞ", "ss"},
        {"Σ", "σ"},
        {"ǅ", "ǆ"},
        // Character by character: no final-sigma context.
        {"ΟΔΟΣ", "οδοσ"},
        {"\xff\xfe", "\xff\xfe"},
        {"", ""},
    };
    for (const Cas& c : cas) EXPECT_EQ(motif_sans_accents(c.entree), c.attendu) << c.entree;
}

// Python's str.lower() is the oracle: for every character it changes, ours
// folds the same way as Python's lower-case form does.
TEST(MotifSansAccents, LowerCasesEveryCharacterAsPythonDoes) {
    const std::string script =
        "PYTHONIOENCODING=utf-8 " + test::programme_python() + " -c \"import sys\n"
        "for n in range(0x80, 0x110000):\n"
        "    if 0xD800 <= n <= 0xDFFF: continue\n"
        "    c = chr(n)\n"
        "    if c.lower() != c: sys.stdout.write('%X %s\\n' % (n, c.lower()))\n\"";
    std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(script.c_str(), "r"), pclose);
    ASSERT_TRUE(flux) << "python3 is needed (scripts/installer)";
    std::string sortie;
    char tampon[65536];
    for (std::size_t n; (n = fread(tampon, 1, sizeof tampon, flux.get())) > 0;) sortie.append(tampon, n);
    std::istringstream lignes(sortie);
    std::size_t vus = 0;
    for (std::string code, minuscule; lignes >> code >> minuscule; ++vus) {
        const auto point = static_cast<char32_t>(std::stoul(code, nullptr, 16));
        std::string caractere;
        if (point < 0x800) {
            caractere += static_cast<char>(0xC0 | (point >> 6));
        } else if (point < 0x10000) {
            caractere += static_cast<char>(0xE0 | (point >> 12));
            caractere += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        } else {
            caractere += static_cast<char>(0xF0 | (point >> 18));
            caractere += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            caractere += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        }
        caractere += static_cast<char>(0x80 | (point & 0x3F));
        EXPECT_EQ(motif_sans_accents(caractere), motif_sans_accents(minuscule)) << "U+" << code;
    }
    EXPECT_GT(vus, 1000u) << "Python listed too few characters";
}

}  // namespace
}  // namespace tarvik::wikipedia
