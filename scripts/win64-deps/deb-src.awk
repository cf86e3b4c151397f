# Turns the enabled `deb` entries of this release's Debian suites into `deb-src` entries.
# Reads deb822 stanzas (RS="") from *.sources files; prints them as deb822 again.
BEGIN { RS = ""; FS = "\n"; ok = "^" codename "(-updates|-security|-backports)?$" }
{
  delete f; key = ""
  for (i = 1; i <= NF; i++) {
    line = $i
    if (line ~ /^#/ || line ~ /^[ \t]*$/) continue
    if (line ~ /^[ \t]/ && key != "") { sub(/^[ \t]+/, "", line); f[key] = f[key] " " line; continue }
    key = tolower(substr(line, 1, index(line, ":") - 1)); val = substr(line, index(line, ":") + 1)
    gsub(/^[ \t]+|[ \t]+$/, "", val); f[key] = val
  }
  if (!(" " f["types"] " " ~ / deb /) || tolower(f["enabled"]) == "no") next
  n = split(f["suites"], s, " "); suites = ""
  for (i = 1; i <= n; i++) if (s[i] ~ ok) suites = suites (suites == "" ? "" : " ") s[i]
  if (suites == "") next
  printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", (printed++ ? "\n" : ""), f["uris"], suites, (f["components"] == "" ? "main" : f["components"])
  if (f["signed-by"] != "") printf "Signed-By: %s\n", f["signed-by"]
}
