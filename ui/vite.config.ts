// Production build of the interface: every file under dist/ is embedded in
// the program and served from interface://app/, under a policy that runs
// scripts from the program's own origin only. So: no inline script, no
// module-preload polyfill, hashed names under /assets/.
import { defineConfig } from "vite";
import { svelte } from "@sveltejs/vite-plugin-svelte";

export default defineConfig({
  plugins: [svelte()],
  base: "/",
  clearScreen: false,
  build: {
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
  },
});
