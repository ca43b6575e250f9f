// Cleaning of article pages: what stays, how links and resources are
// rewritten, and the path encoding checked against Python's urllib.
#include "moteur/wikipedia/nettoyage_article.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::wikipedia {
namespace {

// Prefix given to resource addresses such as images. Links between articles do not use it: they
// become "zim:" followed by the path in the archive.
constexpr std::string_view base = "wikipedia://localhost/encyclopedie.zim/";

// By default the page is A/Paris, so relative links resolve from the folder A: "Lyon" becomes
// A/Lyon and "../I/m/x.jpg" becomes I/m/x.jpg.
std::string propre(std::string_view html, std::string_view chemin = "A/Paris") {
    return nettoyer_article(html, chemin, base);
}

TEST(NettoyageArticle, LiensEtRessourcesReecrits) {
    struct Cas {
        std::string html, attendu;
    };
    // A link that cannot lead into the archive loses its href but keeps its text. "Aide:Sommaire"
    // is dropped because "Aide" has the form of a URL scheme. "Cat%C3%A9gorie:Paris" stays because
    // a scheme cannot contain "%", and its colon is written %3A so that it is not taken for one
    // later. Climbing above the root stops there, so "../../Lyon" from A/ gives Lyon.
    const std::vector<Cas> cas{
        {R"(<a href="Lyon">Lyon</a>)", R"(<a href="zim:A/Lyon">Lyon</a>)"},
        {R"(<a href="./Gare_de_Lyon#Histoire">g</a>)", R"(<a href="zim:A/Gare_de_Lyon">g</a>)"},
        {R"(<a href="Nulle_part">n</a>)", R"(<a href="zim:A/Nulle_part">n</a>)"},
        // A place in the article itself stays a link to it, beside its prefixed id.
        {R"(<a href="#cite_note-1">1</a>)", R"(<a href="#article-cite_note-1">1</a>)"},
        {R"(<a href="Paris#Histoire">h</a>)", R"(<a href="#article-Histoire">h</a>)"},
        {R"(<a href="./Paris#caf%C3%A9">c</a>)", R"(<a href="#article-café">c</a>)"},
        {R"(<a href="#">vide</a>)", "<a>vide</a>"},
        {R"(<a href="Paris?x=1#Histoire">q</a>)", R"(<a href="zim:A/Paris">q</a>)"},
        {R"(<sup id="cite_ref-1"><a href="#cite_note-1">[1]</a></sup><li id="">n</li>)",
         R"(<sup id="article-cite_ref-1"><a href="#article-cite_note-1">[1]</a></sup><li>n</li>)"},
        {R"(<a href="https://fr.wikipedia.org/wiki/Lyon">w</a>)", "<a>w</a>"},
        {R"(<a href="http://exemple.org/">h</a>)", "<a>h</a>"},
        {R"(<a href="mailto:x@y.fr">m</a>)", "<a>m</a>"},
        {R"(<a href="/wiki/Lyon">s</a>)", "<a>s</a>"},
        {R"(<a href="//exemple.org/x">s</a>)", "<a>s</a>"},
        {R"(<a href="?action=edit">q</a>)", "<a>q</a>"},
        {R"(<a href="Aide:Sommaire">a</a>)", "<a>a</a>"},
        {R"(<a href="Cat%C3%A9gorie:Paris">c</a>)", R"(<a href="zim:A/Cat%C3%A9gorie%3AParis">c</a>)"},
        {R"(<a href="Le caf_:x">c</a>)", R"(<a href="zim:A/Le%20caf_%3Ax">c</a>)"},
        {R"(<a href="../../Lyon">l</a>)", R"(<a href="zim:Lyon">l</a>)"},
        {R"(<a href="..">p</a>)", "<a>p</a>"},
        {R"(<a href="./">p</a>)", R"(<a href="zim:A">p</a>)"},
        {R"(<a href=" &#x2003;Lyon ">l</a>)", R"(<a href="zim:A/Lyon">l</a>)"},
        {R"(<a href="Un%20espace">e</a>)", R"(<a href="zim:A/Un%20espace">e</a>)"},
        {R"(<a href="Un espace">e</a>)", R"(<a href="zim:A/Un%20espace">e</a>)"},
        {R"(<a href="Orléans">o</a>)", R"(<a href="zim:A/Orl%C3%A9ans">o</a>)"},
        {R"(<img src="../I/m/Tour_Eiffel.jpg" class="c" srcset="a.jpg 2x" alt="Tour" width="10" height="20">)",
         R"(<img src="wikipedia://localhost/encyclopedie.zim/I/m/Tour_Eiffel.jpg" alt="Tour" width="10" height="20">)"},
        {R"(<img src="data:image/png;base64,AAAA" alt="d">)", R"(<img alt="d">)"},
        {R"x(<img src="javascript:alert(1)">)x", "<img>"},
        {R"(<blockquote cite="Source">x</blockquote>)",
         R"(<blockquote cite="wikipedia://localhost/encyclopedie.zim/A/Source">x</blockquote>)"},
        {R"(<q cite="#n">x</q>)", "<q>x</q>"},
        {R"(<area href="Lyon" title="t">)", R"(<area title="t">)"},
    };
    // The input is printed on failure, since the loop gives no other hint of which case broke.
    for (const auto& c : cas) EXPECT_EQ(propre(c.html), c.attendu) << c.html;
    // An archive of namespace "C": the article has no folder.
    EXPECT_EQ(propre(R"(<a href="Lyon">L</a>)", "Paris"), R"(<a href="zim:Lyon">L</a>)");
}

TEST(NettoyageArticle, SeulsLesElementsEtAttributsPermisRestent) {
    struct Cas {
        std::string html, attendu;
    };
    // An element that is not allowed loses its tags but keeps its text, while scripts, styles and
    // comments go with their content. Some results come from HTML parsing rules: "<hr>" closes the
    // open paragraph, so the stray "</p>" makes an empty one. The parser drops the first newline
    // after "<pre>", so one is written back: of "\n\nligne" it keeps "\nligne", and the output has
    // two newlines again.
    const std::vector<Cas> cas{
        {R"(<div class="infobox" id="i" lang="fr">Texte</div>)", R"(<div id="article-i" lang="fr">Texte</div>)"},
        {R"x(<span style="color:red" onclick="x()" title="t">s</span>)x", R"(<span title="t">s</span>)"},
        {R"(<section data-mw-section-id="1"><p>Para</p></section>)", "<section><p>Para</p></section>"},
        {R"(<math display="block"><mi>x</mi><mo>=</mo><mn>1</mn></math>)", "<math>x=1</math>"},
        {"<p>a<script>alert(1)</script>b<style>p{color:red}</style>c<!-- note -->d</p>", "<p>abcd</p>"},
        {R"(<p>a<link rel="mw:PageProp" href="x"><meta property="p">b</p>)", "<p>ab</p>"},
        {"<table><tfoot><tr><td>pied</td></tr></tfoot></table>", "<table><tr><td>pied</td></tr></table>"},
        {R"(<table class="t" align="left"><tbody><tr><td colspan="2" style="x">c</td></tr></tbody></table>)",
         R"(<table align="left"><tbody><tr><td colspan="2">c</td></tr></tbody></table>)"},
        // An iframe holds raw text: unwrapped, it stays as (escaped) text.
        {R"(<font color="red"><b>gras</b></font><iframe src="x"><i>t</i></iframe>)", "<b>gras</b>&lt;i&gt;t&lt;/i&gt;"},
        {R"(<svg><style>.a{}</style><text>t</text><script>x</script></svg>)", "t"},
        {"<ol start=\"3\" type=\"a\"><li>un<li>deux</ol>", R"(<ol start="3"><li>un</li><li>deux</li></ol>)"},
        {"<p>1 &lt; 2 &amp;&nbsp;3 &gt; 0</p>", "<p>1 &lt; 2 &amp;&nbsp;3 &gt; 0</p>"},
        {R"(<abbr title="a &quot;b&quot; &lt;c&gt;">x</abbr>)", R"(<abbr title="a &quot;b&quot; &lt;c&gt;">x</abbr>)"},
        {"<p>un<br>deux<hr></p>", "<p>un<br>deux</p><hr><p></p>"},
        {"<pre>\n\nligne</pre>", "<pre>\n\nligne</pre>"},
        {"<b><i>mal</b> imbriqué</i>", "<b><i>mal</i></b><i> imbriqué</i>"},
        {"<p>pas de fin", "<p>pas de fin</p>"},
    };
    for (const auto& c : cas) EXPECT_EQ(propre(c.html), c.attendu) << c.html;
}

TEST(NettoyageArticle, SeulLeCorpsEstGarde) {
    EXPECT_EQ(propre("<html><head><title>T</title><style>b{}</style></head><body class=\"mw\"><p>corps</p></body>"
                     "</html>"),
              "<p>corps</p>");
    // Without a body tag the parser supplies one, so a bare fragment is kept whole.
    EXPECT_EQ(propre("<h1>Sans corps</h1><p>texte</p>"), "<h1>Sans corps</h1><p>texte</p>");
    EXPECT_EQ(propre(""), "");
    // Bytes that are not valid UTF-8 are each replaced by U+FFFD (EF BF BD): two of them, FF and
    // FE, give two replacement characters.
    EXPECT_EQ(propre("pas du HTML \xff\xfe du tout"), "pas du HTML \xEF\xBF\xBD\xEF\xBF\xBD du tout");
}

TEST(NettoyageArticle, UneBaliseHeadDansLeCorpsEstIgnoree) {
    // The parser library aborts on this one unless its head tag is dropped.
    EXPECT_NO_FATAL_FAILURE(propre("<svg><head><title><table><table></body>"));
    struct Cas {
        const char* html;
        const char* attendu;
    };
    // The tag is recognized in upper case and with attributes. Only a real tag is dropped: the
    // escaped "&lt;head&gt;" is text and stays.
    const Cas cas[] = {
        {"<p>a<head>b</p>", "<p>ab</p>"},
        {"<p>a<HEAD class=x>b</p>", "<p>ab</p>"},
        {"<p>a &lt;head&gt; b</p>", "<p>a &lt;head&gt; b</p>"},
    };
    for (const Cas& c : cas) {
        const std::string sans = propre(c.html);
        EXPECT_EQ(sans, c.attendu) << c.html;
        EXPECT_EQ(sans.find("<head"), std::string::npos) << c.html;
    }
}

TEST(NettoyageArticle, UneImbricationProfondeNEpuisePasLaPile) {
    std::string html;
    // None of these 200000 elements is closed. A cleaner calling itself once per level would need
    // as many stack frames, so the test passes only if depth does not consume the stack.
    for (int i = 0; i < 200000; ++i) html += "<span>";
    html += "fond";
    const std::string sortie = propre(html);
    EXPECT_NE(sortie.find("fond"), std::string::npos);
    EXPECT_TRUE(sortie.starts_with("<span><span>"));
}

// Counts the places where motif begins. The search moves on by one character, so overlapping
// places count as well: "aa" is found twice in "aaa".
std::size_t occurrences(std::string_view texte, std::string_view motif) {
    std::size_t n = 0;
    for (std::size_t i = texte.find(motif); i != std::string_view::npos; i = texte.find(motif, i + 1)) ++n;
    return n;
}

// The parser's time grows with the square of the nesting: past 512 open
// elements the deeper start tags go, their text stays.
TEST(NettoyageArticle, UneImbricationTresProfondeEstAplatieVite) {
    // Builds n nested elements around the word "fond", between two paragraphs. An empty closing
    // tag leaves them all open, and the paragraph after then falls inside the nesting.
    const auto imbrique = [](int n, std::string_view ouvrante, std::string_view fermante) {
        std::string html = "<p>avant</p>";
        for (int i = 0; i < n; ++i) html += ouvrante;
        html += "fond";
        for (int i = 0; i < n; ++i) html += fermante;
        return html + "<p>après</p>";
    };
    const auto debut = std::chrono::steady_clock::now();
    const std::string sortie = propre(imbrique(150000, "<div>", "</div>"));
    // Under a second in a release build, about that in the sanitizer build on
    // two busy cores; parsing the nesting itself took 45 s.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
    // The end tags are balanced with the 512 start tags that remain, although the input holds
    // 150000 of each.
    EXPECT_EQ(occurrences(sortie, "<div>"), 512u);
    EXPECT_EQ(occurrences(sortie, "</div>"), 512u);
    EXPECT_NE(sortie.find("fond"), std::string::npos);
    // The last paragraph must come after the final "</div>": text that follows a flattened nesting
    // keeps its own place outside it.
    EXPECT_TRUE(sortie.ends_with("</div><p>après</p>")) << sortie.substr(sortie.size() - 100);
    // End tags the parser would ignore do not hide the depth; comments and
    // raw text are not tags.
    EXPECT_EQ(occurrences(propre(imbrique(2000, "<div></b>", "")), "<div>"), 512u);
    // HTML ignores the slash of "<div/>", so each one opens a level and counts towards the limit.
    EXPECT_EQ(occurrences(propre(imbrique(2000, "<div/>", "")), "<div>"), 512u);
    // If the div in the comment or the one in the script were counted as open, the depth would
    // drift from what the parser really sees.
    EXPECT_EQ(propre("<!-- <div> --><div>a</div><script><div></script>"), "<div>a</div>");
    // At the limit, nothing changes.
    EXPECT_EQ(occurrences(propre(imbrique(511, "<div>", "</div>")), "<div>"), 511u);
    // A new "<li>" closes the previous one, so these 3000 items are siblings and not 3000 levels.
    // Counting start tags alone would wrongly cut the list at 512.
    EXPECT_EQ(occurrences(propre(imbrique(3000, "<li>", "")), "<li>"), 3000u);
}

TEST(CheminsUrl, DecodageIndulgent) {
    // Decoding never fails: "%2f" is accepted in lower case, "+" stays a plus sign, and an escape
    // that is malformed ("%zz") or cut short ("%4") stays as written.
    EXPECT_EQ(decoder_chemin_url("a%20b+c%2fd%zz%4"), "a b+c/d%zz%4");
    // The two escapes of "é" form one valid character, while the lone byte FF is not UTF-8 and
    // becomes U+FFFD.
    EXPECT_EQ(decoder_chemin_url("%C3%A9%ff"), "é\xEF\xBF\xBD");
    EXPECT_EQ(lien_zim("A/Été 1"), "zim:A/%C3%89t%C3%A9%201");
}

// Random byte strings through both functions and through Python's
// urllib.parse.quote(safe="/-._~") and unquote (UTF-8, errors replaced).
TEST(CheminsUrl, CommeLeModuleUrllibDePython) {
    // The seed is fixed and the sequence of mt19937 is set by the C++ standard, so a failing
    // string comes back on the next run.
    std::mt19937 hasard(66);
    // "%" is repeated to make escapes frequent, both valid and broken. Characters are drawn byte
    // by byte, so the two bytes of "é" often come apart and give invalid UTF-8.
    const std::string alphabet = "%%%aF0/.-_~+ zé";
    std::vector<std::string> textes;
    for (int i = 0; i < 400; ++i) {
        std::string t;
        // Lengths run from 0 to 23, so the empty string can occur too. It travels as an empty line
        // and still gets its two lines of answer.
        const int n = static_cast<int>(hasard() % 24);
        for (int k = 0; k < n; ++k)
            t += hasard() % 2 ? static_cast<char>(hasard() % 256) : alphabet[hasard() % alphabet.size()];
        textes.push_back(t);
    }
    test::DossierTemporaire dossier;
    {
        std::ofstream f(dossier / "entrees.txt");
        for (const auto& t : textes) {
            // The strings travel as hexadecimal because they may hold newlines or zero bytes,
            // which would break a format of one string per line. The unsigned type keeps the shift
            // from giving a negative index.
            for (unsigned char c : t) f << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
            f << '\n';
        }
    }
    // For each input the script prints two lines, in this order: the quoted form, which is plain
    // ASCII, then the unquoted form in hexadecimal. The reading loop below relies on that order.
    const std::string script =
        "import sys, urllib.parse as u\n"
        "for l in open(sys.argv[1]):\n"
        "    b = bytes.fromhex(l.strip())\n"
        "    print(u.quote(b, safe='/-._~'))\n"
        "    print(u.unquote(b).encode().hex())\n";
    dossier.ecrire("oracle.py", script);
    const auto r = test::lancer(test::programme_python() + " " + (dossier / "oracle.py").string() + " " +
                                (dossier / "entrees.txt").string());
    ASSERT_EQ(r.code, 0) << r.texte;
    std::istringstream lignes(r.texte);
    for (const auto& t : textes) {
        std::string encode, decode_hex;
        // The && reads the encoded line before the decoded one. The ASSERT stops at the first
        // missing line, since all later pairs would be out of step.
        ASSERT_TRUE(std::getline(lignes, encode) && std::getline(lignes, decode_hex));
        EXPECT_EQ(encoder_chemin_url(t), encode);
        std::string decode;
        // The decoded text is put into the same lower-case hexadecimal as Python's hex(), so a
        // mismatch shows readable digits instead of raw bytes.
        for (unsigned char c : decoder_chemin_url(t)) decode += {"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
        EXPECT_EQ(decode, decode_hex);
    }
}

}  // namespace
}  // namespace tarvik::wikipedia
