"""The HTML article of the browser tests' archives, for libzim's own writer
(python3-libzim). Imported by the fabrique_*.py scripts beside it, which
Python finds because a script's own folder is on its path."""

from libzim.writer import Hint, Item, StringProvider


class Article(Item):
    def __init__(self, chemin, titre, contenu):
        super().__init__()
        self.chemin, self.titre, self.contenu = chemin, titre, contenu

    def get_path(self):
        return self.chemin

    def get_title(self):
        return self.titre

    def get_mimetype(self):
        return "text/html"

    def get_contentprovider(self):
        return StringProvider(self.contenu)

    def get_hints(self):
        return {Hint.FRONT_ARTICLE: True}


def page(titre, corps):
    return f"<html><head><title>{titre}</title></head><body>{corps}</body></html>"
