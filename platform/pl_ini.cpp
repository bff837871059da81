// Profile strings over INI files with Windows semantics: case-blind
// sections and keys, trimmed and unquoted values, section and key lists,
// deletion, and every change written through a temporary file and a rename
// that keeps every other line's bytes.  Files parse in linear time, and the
// last one parsed is kept while its bytes stay the same.
#include "pl_internal.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static char *dup_range(const char *s, size_t n) {
  char *p = (char *)malloc(n + 1);
  if (!p) return NULL;
  memcpy(p, s, n);
  p[n] = 0;
  return p;
}

static void trim(const char **b, const char **e) {
  while (*b < *e && isspace((unsigned char)**b)) ++*b;
  while (*e > *b && isspace((unsigned char)(*e)[-1])) --*e;
}

static int add_line_eol(PlIni *ini, const char *s, size_t n, uint8_t eol) {
  if (ini->nlines == ini->caplines) {
    if (ini->caplines > INT32_MAX / 2) return 0;
    int nc = ini->caplines ? ini->caplines * 2 : 32;
    PlIniLine *l = (PlIniLine *)realloc(ini->lines, sizeof(PlIniLine) * (size_t)nc);
    if (!l) return 0;
    ini->lines = l;
    ini->caplines = nc;
  }
  char *p = dup_range(s, n);
  if (!p) return 0;
  ini->lines[ini->nlines++] = {p, n, eol};
  return 1;
}

static uint8_t new_line_eol(const PlIni *ini) { return ini->crlf ? PL_INI_EOL_CRLF : PL_INI_EOL_LF; }

// A line added by the writer: the line before it gets a line end if the
// file ended without one.
static int add_line(PlIni *ini, const char *s, size_t n) {
  for (int i = ini->nlines - 1; i >= 0; --i)
    if (ini->lines[i].text) {
      if (ini->lines[i].eol == PL_INI_EOL_NONE) ini->lines[i].eol = new_line_eol(ini);
      break;
    }
  return add_line_eol(ini, s, n, new_line_eol(ini));
}

// FNV-1a over the bytes folded to lower case.
static uint64_t hash_nocase(const char *s, size_t n, uint64_t seed) {
  uint64_t h = 1469598103934665603ull ^ seed;
  for (size_t i = 0; i < n; ++i) {
    h ^= (unsigned char)tolower((unsigned char)s[i]);
    h *= 1099511628211ull;
  }
  return h;
}

static int same_nocase(const char *a, const char *b, size_t n) { return strlen(a) == n && strncasecmp(a, b, n) == 0; }

static int sec_hash_insert(PlIni *ini, int index);

// Doubles the section table (kept at most half full) and rehashes it.
static int sec_hash_grow(PlIni *ini) {
  size_t cap = ini->sechashcap ? ini->sechashcap * 2 : 64;
  int *t = (int *)malloc(sizeof(int) * cap);
  if (!t) return 0;
  for (size_t i = 0; i < cap; ++i) t[i] = -1;
  free(ini->sechash);
  ini->sechash = t;
  ini->sechashcap = cap;
  for (int i = 0; i < ini->nsecs; ++i) sec_hash_insert(ini, i);
  return 1;
}

static int sec_hash_insert(PlIni *ini, int index) {
  const char *name = ini->secs[index].name;
  size_t m = ini->sechashcap - 1, at = (size_t)hash_nocase(name, strlen(name), 0) & m;
  while (ini->sechash[at] >= 0) at = (at + 1) & m;
  ini->sechash[at] = index;
  return 1;
}

static PlIniSection *find_section_n(PlIni *ini, const char *name, size_t n) {
  if (!ini->sechashcap) return NULL;
  size_t m = ini->sechashcap - 1, at = (size_t)hash_nocase(name, n, 0) & m;
  for (; ini->sechash[at] >= 0; at = (at + 1) & m)
    if (same_nocase(ini->secs[ini->sechash[at]].name, name, n)) return &ini->secs[ini->sechash[at]];
  return NULL;
}

static PlIniSection *add_section(PlIni *ini, const char *name, size_t n, int line) {
  if (ini->nsecs == ini->capsecs) {
    if (ini->capsecs > INT32_MAX / 2) return NULL;
    int nc = ini->capsecs ? ini->capsecs * 2 : 8;
    PlIniSection *s = (PlIniSection *)realloc(ini->secs, sizeof(PlIniSection) * (size_t)nc);
    if (!s) return NULL;
    ini->secs = s;
    ini->capsecs = nc;
  }
  if ((size_t)(ini->nsecs + 1) * 2 > ini->sechashcap && !sec_hash_grow(ini)) return NULL;
  PlIniSection *s = &ini->secs[ini->nsecs];
  memset(s, 0, sizeof *s);
  s->name = dup_range(name, n);
  if (!s->name) return NULL;
  s->line = line;
  sec_hash_insert(ini, ini->nsecs);
  ini->nsecs++;
  return s;
}

static uint64_t key_slot_hash(int sec, const char *k, size_t n) { return hash_nocase(k, n, (uint64_t)sec * 0x9E3779B97F4A7C15ull); }

static void key_hash_put(PlIni *ini, int sec, int key) {
  const char *name = ini->secs[sec].keys[key].name;
  size_t m = ini->keyhashcap - 1, at = (size_t)key_slot_hash(sec, name, strlen(name)) & m;
  while (ini->keyhash[at] >= 0) at = (at + 1) & m;
  ini->keyhash[at] = ((int64_t)sec << 32) | (int64_t)key;
}

static int key_hash_grow(PlIni *ini) {
  size_t cap = ini->keyhashcap ? ini->keyhashcap * 2 : 256;
  int64_t *t = (int64_t *)malloc(sizeof(int64_t) * cap);
  if (!t) return 0;
  for (size_t i = 0; i < cap; ++i) t[i] = -1;
  free(ini->keyhash);
  ini->keyhash = t;
  ini->keyhashcap = cap;
  for (int s = 0; s < ini->nsecs; ++s)
    for (int k = 0; k < ini->secs[s].nkeys; ++k) key_hash_put(ini, s, k);
  return 1;
}

static int find_key_n(PlIni *ini, int sec, const char *k, size_t n) {
  if (!ini->keyhashcap) return 0;
  size_t m = ini->keyhashcap - 1, at = (size_t)key_slot_hash(sec, k, n) & m;
  for (; ini->keyhash[at] >= 0; at = (at + 1) & m) {
    const int64_t e = ini->keyhash[at];
    if ((int)(e >> 32) == sec && same_nocase(ini->secs[sec].keys[(int)(e & 0xFFFFFFFF)].name, k, n)) return 1;
  }
  return 0;
}

static int add_key(PlIni *ini, int sec, const char *k, size_t kn, const char *v, size_t vn, int line) {
  PlIniSection *s = &ini->secs[sec];
  if (s->nkeys == s->capkeys) {
    if (s->capkeys > INT32_MAX / 2) return 0;
    int nc = s->capkeys ? s->capkeys * 2 : 8;
    PlIniKey *kk = (PlIniKey *)realloc(s->keys, sizeof(PlIniKey) * (size_t)nc);
    if (!kk) return 0;
    s->keys = kk;
    s->capkeys = nc;
  }
  if ((ini->nkeysall + 1) * 2 > ini->keyhashcap && !key_hash_grow(ini)) return 0;
  PlIniKey *key = &s->keys[s->nkeys];
  key->name = dup_range(k, kn);
  key->value = dup_range(v, vn);
  key->line = line;
  if (!key->name || !key->value) {
    free(key->name);
    free(key->value);
    return 0;
  }
  s->nkeys++;
  ini->nkeysall++;
  key_hash_put(ini, sec, s->nkeys - 1);
  return 1;
}

PlIniSection *pl_ini_find_section(PlIni *ini, const char *name) { return find_section_n(ini, name, strlen(name)); }

PlIniKey *pl_ini_find_key(PlIniSection *s, const char *name) {
  // The first of two equal keys wins (the parser keeps only the first).
  for (int i = 0; i < s->nkeys; ++i)
    if (strcasecmp(s->keys[i].name, name) == 0) return &s->keys[i];
  return NULL;
}

void pl_ini_free(PlIni *ini) {
  for (int i = 0; i < ini->nlines; ++i) free(ini->lines[i].text);
  free(ini->lines);
  for (int i = 0; i < ini->nsecs; ++i) {
    PlIniSection &s = ini->secs[i];
    for (int k = 0; k < s.nkeys; ++k) {
      free(s.keys[k].name);
      free(s.keys[k].value);
    }
    free(s.keys);
    free(s.name);
  }
  free(ini->secs);
  free(ini->sechash);
  free(ini->keyhash);
  memset(ini, 0, sizeof *ini);
}

// Lines of any length are kept for rewriting, but only lines up to
// PL_INI_MAX_LINE take part as sections or keys; text before the first
// section and lines that are neither are junk.
int pl_ini_parse(const char *data, size_t n, PlIni *ini) {
  memset(ini, 0, sizeof *ini);
  int cur = -1;
  size_t i = 0;
  while (i < n) {
    const char *nlp = (const char *)memchr(data + i, '\n', n - i);
    size_t e = nlp ? (size_t)(nlp - data) : n;
    size_t le = e;
    uint8_t eol = nlp ? PL_INI_EOL_LF : PL_INI_EOL_NONE;
    if (nlp && le > i && data[le - 1] == '\r') {
      --le;
      eol = PL_INI_EOL_CRLF;
    }
    if (ini->nlines == 0) ini->crlf = eol == PL_INI_EOL_CRLF;
    int line = ini->nlines;
    if (!add_line_eol(ini, data + i, le - i, eol)) { pl_ini_free(ini); return 0; }
    if (le - i <= PL_INI_MAX_LINE) {
      const char *b = data + i, *en = data + le;
      trim(&b, &en);
      if (b < en && *b == '[') {
        const char *close = (const char *)memchr(b, ']', (size_t)(en - b));
        if (close) {
          const char *nb = b + 1, *ne = close;
          trim(&nb, &ne);
          // A repeated section continues the first one.
          PlIniSection *found = find_section_n(ini, nb, (size_t)(ne - nb));
          PlIniSection *sec = found ? found : add_section(ini, nb, (size_t)(ne - nb), line);
          if (!sec) { pl_ini_free(ini); return 0; }
          cur = (int)(sec - ini->secs);
        }
      } else if (cur >= 0 && b < en && *b != ';') {
        const char *eq = (const char *)memchr(b, '=', (size_t)(en - b));
        if (eq) {
          const char *kb = b, *ke = eq, *vb = eq + 1, *ve = en;
          trim(&kb, &ke);
          trim(&vb, &ve);
          if (ve - vb >= 2 && (*vb == '"' || *vb == '\'') && ve[-1] == *vb) { ++vb; --ve; }
          if (ke > kb && !find_key_n(ini, cur, kb, (size_t)(ke - kb))) {
            if (!add_key(ini, cur, kb, (size_t)(ke - kb), vb, (size_t)(ve - vb), line)) { pl_ini_free(ini); return 0; }
          }
        }
      }
    }
    i = nlp ? e + 1 : n;
  }
  if (ini->nlines == 0) ini->crlf = 1;
  return 1;
}

// How reading a settings file went (a missing file reads as empty).
enum { INI_READ_OK, INI_READ_MISSING, INI_READ_REFUSED, INI_READ_NO_MEMORY };

// The whole file into *data (malloc'd, *n bytes).  *why names a refusal.
static int slurp(const char *path, char **data, size_t *n, const char **why) {
  *data = NULL;
  *n = 0;
  *why = NULL;
  FILE *f = fopen(path, "rb");
  if (!f) {
    if (errno == ENOENT) return INI_READ_MISSING;
    *why = strerror(errno);
    return INI_READ_REFUSED;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    fclose(f);
    *why = "not a regular file";
    return INI_READ_REFUSED;
  }
  if (st.st_size < 0 || (uint64_t)st.st_size > PL_INI_MAX_FILE) {
    fclose(f);
    *why = "larger than the largest settings file read (16 MB)";
    return INI_READ_REFUSED;
  }
  size_t size = (size_t)st.st_size;
  char *buf = (char *)malloc(size + 1);
  if (!buf) {
    fclose(f);
    return INI_READ_NO_MEMORY;
  }
  size_t got = fread(buf, 1, size, f);
  // A file that grew while read is read no further than its size then.
  int bad = ferror(f);
  fclose(f);
  if (bad) {
    free(buf);
    *why = "read error";
    return INI_READ_REFUSED;
  }
  *data = buf;
  *n = got;
  return INI_READ_OK;
}

// The last file parsed, kept with its bytes: a reader whose file holds the
// same bytes again takes the parse as it is, so that the hundreds of reads
// at start-up cost one parse and a comparison each.
static struct {
  char *path;
  char *bytes;
  size_t n;
  PlIni ini;
  int valid;
} g_ini_cache;

void pl_ini_cache_clear(void) {
  if (g_ini_cache.valid) pl_ini_free(&g_ini_cache.ini);
  free(g_ini_cache.path);
  free(g_ini_cache.bytes);
  memset(&g_ini_cache, 0, sizeof g_ini_cache);
}

static PlIni g_empty_ini;

// The parsed file for reading (not to be changed or freed), an empty one
// when the file is missing or refused; NULL without memory.
static PlIni *read_file(const char *path) {
  char *data;
  size_t n;
  const char *why;
  const int r = slurp(path, &data, &n, &why);
  if (r == INI_READ_NO_MEMORY) return NULL;
  if (r != INI_READ_OK) {
    memset(&g_empty_ini, 0, sizeof g_empty_ini);
    g_empty_ini.crlf = 1;
    return &g_empty_ini;
  }
  if (g_ini_cache.valid && strcmp(g_ini_cache.path, path) == 0 && g_ini_cache.n == n &&
      memcmp(g_ini_cache.bytes, data, n) == 0) {
    free(data);
    return &g_ini_cache.ini;
  }
  pl_ini_cache_clear();
  PlIni ini;
  if (!pl_ini_parse(data, n, &ini)) {
    free(data);
    return NULL;
  }
  g_ini_cache.path = strdup(path);
  if (!g_ini_cache.path) {
    free(data);
    pl_ini_free(&ini);
    return NULL;
  }
  g_ini_cache.bytes = data;
  g_ini_cache.n = n;
  g_ini_cache.ini = ini;
  g_ini_cache.valid = 1;
  return &g_ini_cache.ini;
}

// The file parsed for changing (the caller frees it).  0 when it cannot be
// read whole: then it must not be rewritten, and standard error says why
// (once a file).
static int read_file_for_write(const char *path, PlIni *ini) {
  char *data;
  size_t n;
  const char *why;
  const int r = slurp(path, &data, &n, &why);
  memset(ini, 0, sizeof *ini);
  if (r == INI_READ_MISSING) {
    ini->crlf = 1;
    return 1;
  }
  if (r == INI_READ_REFUSED) {
    static char *told;
    if (!told || strcmp(told, path) != 0) {
      fprintf(stderr, "Settings file %s left as it is: %s\n", path, why);
      free(told);
      told = strdup(path);
    }
    return 0;
  }
  if (r != INI_READ_OK) return 0;
  const int ok = pl_ini_parse(data, n, ini);
  free(data);
  return ok;
}

// Copies a NUL-separated list with a final NUL; a list cut short ends in
// two NULs and gives n - 2.
static DWORD copy_list(char **names, int count, LPSTR buf, DWORD n) {
  if (n == 0) return 0;
  if (n == 1) { buf[0] = 0; return 0; }
  DWORD pos = 0;
  for (int i = 0; i < count; ++i) {
    size_t len = strlen(names[i]);
    if (pos + len + 1 > n - 1) {
      size_t room = pos < n - 2 ? n - 2 - pos : 0;
      memcpy(buf + pos, names[i], room);
      buf[n - 2] = 0;
      buf[n - 1] = 0;
      return n - 2;
    }
    memcpy(buf + pos, names[i], len + 1);
    pos += (DWORD)len + 1;
  }
  buf[pos] = 0;
  return pos;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD n, LPCSTR file) {
  if (!buf || n == 0 || !file) return 0;
  PlIni *ini = read_file(file);
  if (!ini) { buf[0] = 0; return 0; }
  DWORD r = 0;
  if (!section) {
    char **names = (char **)malloc(sizeof(char *) * (size_t)(ini->nsecs + 1));
    if (names) {
      for (int i = 0; i < ini->nsecs; ++i) names[i] = ini->secs[i].name;
      r = copy_list(names, ini->nsecs, buf, n);
      free(names);
    } else {
      buf[0] = 0;
    }
  } else {
    PlIniSection *s = pl_ini_find_section(ini, section);
    if (!key) {
      int cnt = s ? s->nkeys : 0;
      char **names = (char **)malloc(sizeof(char *) * (size_t)(cnt + 1));
      if (names) {
        for (int i = 0; i < cnt; ++i) names[i] = s->keys[i].name;
        r = copy_list(names, cnt, buf, n);
        free(names);
      } else {
        buf[0] = 0;
      }
    } else {
      PlIniKey *k = s ? pl_ini_find_key(s, key) : NULL;
      const char *v = k ? k->value : (def ? def : "");
      if (!k && def) {
        // A default loses its trailing blanks, as Windows does.
        size_t dl = strlen(def);
        while (dl > 0 && def[dl - 1] == ' ') --dl;
        size_t c = dl < n - 1 ? dl : n - 1;
        memcpy(buf, def, c);
        buf[c] = 0;
        r = (DWORD)c;
      } else {
        size_t len = strlen(v), c = len < n - 1 ? len : n - 1;
        memcpy(buf, v, c);
        buf[c] = 0;
        r = (DWORD)c;
      }
    }
  }
  return r;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
  char buf[64];
  char marker[] = "\x01";
  GetPrivateProfileStringA(section, key, marker, buf, sizeof buf, file);
  if (strcmp(buf, marker) == 0) return (UINT)def;
  const char *p = buf;
  int neg = 0;
  if (*p == '-') { neg = 1; ++p; }
  else if (*p == '+') ++p;
  int64_t v = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    while (isxdigit((unsigned char)*p)) {
      v = v * 16 + (isdigit((unsigned char)*p) ? *p - '0' : (tolower((unsigned char)*p) - 'a' + 10));
      if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
      ++p;
    }
  } else {
    while (isdigit((unsigned char)*p)) {
      v = v * 10 + (*p - '0');
      if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
      ++p;
    }
  }
  return (UINT)(neg ? -v : v);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buf, DWORD n, LPCSTR file) {
  return GetPrivateProfileStringA(NULL, NULL, NULL, buf, n, file);
}

// The file a path names after its symbolic links (at most 40), in out.
static int resolve_links(const char *path, char *out, size_t n) {
  if (snprintf(out, n, "%s", path) >= (int)n) return 0;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return 1;
    char target[4096];
    ssize_t len = readlink(out, target, sizeof target - 1);
    if (len < 0 || (size_t)len >= sizeof target - 1) return 0;
    target[len] = 0;
    if (target[0] == '/') {
      if (snprintf(out, n, "%s", target) >= (int)n) return 0;
    } else {
      // Relative to the link's own folder.
      char *slash = strrchr(out, '/');
      size_t keep = slash ? (size_t)(slash - out) + 1 : 0;
      if (keep + (size_t)len + 1 > n) return 0;
      memmove(out + keep, target, (size_t)len + 1);
    }
  }
  return 0;
}

static const char *eol_bytes(uint8_t eol) { return eol == PL_INI_EOL_CRLF ? "\r\n" : eol == PL_INI_EOL_LF ? "\n" : ""; }

// Writes every line that is left with its own line end into a temporary
// file beside the real file (a link's target), with that file's mode, and
// renames it over the real file.
static int write_file(const char *path, PlIni *ini) {
  char real[4096];
  if (!resolve_links(path, real, sizeof real)) return 0;
  size_t plen = strlen(real);
  char *tmp = (char *)malloc(plen + 32);
  if (!tmp) return 0;
  snprintf(tmp, plen + 32, "%s.tmp%d", real, (int)getpid());
  FILE *f = fopen(tmp, "wb");
  if (!f) { free(tmp); return 0; }
  struct stat st;
  if (stat(real, &st) == 0) fchmod(fileno(f), st.st_mode & 07777);
  int ok = 1;
  for (int i = 0; i < ini->nlines && ok; ++i) {
    const PlIniLine &l = ini->lines[i];
    if (!l.text) continue;  // deleted
    const char *e = eol_bytes(l.eol);
    if (fwrite(l.text, 1, l.len, f) != l.len || fputs(e, f) < 0) ok = 0;
  }
  if (fclose(f) != 0) ok = 0;
  if (ok && rename(tmp, real) != 0) ok = 0;
  if (!ok) unlink(tmp);
  free(tmp);
  return ok;
}

static int insert_line(PlIni *ini, int at, const char *text) {
  if (at >= ini->nlines) return add_line(ini, text, strlen(text));
  if (!add_line_eol(ini, text, strlen(text), new_line_eol(ini))) return 0;
  PlIniLine l = ini->lines[ini->nlines - 1];
  memmove(&ini->lines[at + 1], &ini->lines[at], sizeof(PlIniLine) * (size_t)(ini->nlines - 1 - at));
  ini->lines[at] = l;
  return 1;
}

// Lines of the section, from its header to the line before the next header.
static int section_end(PlIni *ini, const PlIniSection *s) {
  int end = ini->nlines;
  for (int i = 0; i < ini->nsecs; ++i)
    if (ini->secs[i].line > s->line && ini->secs[i].line < end) end = ini->secs[i].line;
  // Keep blank lines before the next section outside this one.
  while (end - 1 > s->line && ini->lines[end - 1].text && ini->lines[end - 1].len == 0) --end;
  return end;
}

static int is_key_line(const PlIniLine &line, const char *key) {
  if (!line.text || line.len > PL_INI_MAX_LINE) return 0;
  const char *b = line.text, *e = line.text + line.len;
  trim(&b, &e);
  const char *eq = (const char *)memchr(b, '=', (size_t)(e - b));
  if (!eq || *b == ';' || *b == '[') return 0;
  const char *ke = eq;
  trim(&b, &ke);
  return (size_t)(ke - b) == strlen(key) && strncasecmp(b, key, (size_t)(ke - b)) == 0;
}

static void delete_line(PlIni *ini, int i) {
  free(ini->lines[i].text);
  ini->lines[i].text = NULL;
}

// 1 when the change is already in the file as parsed: nothing to delete,
// or the key's line reads exactly key=value.  The writers at shutdown ask
// for many such changes; they cost a comparison instead of a rewrite.
static int nothing_to_change(PlIni *ini, const char *section, const char *key, const char *value) {
  PlIniSection *s = pl_ini_find_section(ini, section);
  if (!s) return !key || !value;
  if (!key) return 0;
  PlIniKey *k = pl_ini_find_key(s, key);
  if (!value) return k == NULL;
  if (!k) return 0;
  const PlIniLine &l = ini->lines[k->line];
  const size_t kn = strlen(key), vn = strlen(value);
  return l.text && l.len == kn + 1 + vn && memcmp(l.text, key, kn) == 0 && l.text[kn] == '=' &&
         memcmp(l.text + kn + 1, value, vn) == 0;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!file) return FALSE;
  if (!section) return key == NULL && value == NULL;  // flush: every change is already on disk
  PlIni *now = read_file(file);
  if (now && now != &g_empty_ini && nothing_to_change(now, section, key, value)) return TRUE;
  PlIni ini;
  if (!read_file_for_write(file, &ini)) return FALSE;
  PlIniSection *s = pl_ini_find_section(&ini, section);
  int ok = 1, changed = 0;
  if (!key) {
    if (s) {
      int end = ini.nlines;
      for (int i = 0; i < ini.nsecs; ++i)
        if (ini.secs[i].line > s->line && ini.secs[i].line < end) end = ini.secs[i].line;
      for (int i = s->line; i < end; ++i) delete_line(&ini, i);
      changed = 1;
    }
  } else if (!value) {
    if (s) {
      int end = section_end(&ini, s);
      for (int i = s->line + 1; i < end; ++i)
        if (is_key_line(ini.lines[i], key)) {
          delete_line(&ini, i);
          changed = 1;
        }
    }
  } else {
    size_t need = strlen(key) + strlen(value) + 2;
    char *line = (char *)malloc(need);
    if (!line) { pl_ini_free(&ini); return FALSE; }
    snprintf(line, need, "%s=%s", key, value);
    if (s) {
      int end = section_end(&ini, s), done = 0;
      for (int i = s->line + 1; i < end && !done; ++i)
        if (is_key_line(ini.lines[i], key)) {
          // Only the text changes: the line keeps its own line end.
          free(ini.lines[i].text);
          ini.lines[i].text = line;
          ini.lines[i].len = strlen(line);
          line = NULL;
          done = 1;
        }
      if (!done) ok = insert_line(&ini, end, line);
    } else {
      int last = ini.nlines - 1;
      while (last >= 0 && !ini.lines[last].text) --last;
      if (last >= 0 && ini.lines[last].len > 0) ok = add_line(&ini, "", 0);
      size_t hn = strlen(section) + 3;
      char *hdr = (char *)malloc(hn);
      if (!hdr) ok = 0;
      else {
        snprintf(hdr, hn, "[%s]", section);
        ok = ok && add_line(&ini, hdr, strlen(hdr)) && add_line(&ini, line, strlen(line));
        free(hdr);
      }
    }
    free(line);
    changed = 1;
  }
  if (ok && changed) ok = write_file(file, &ini);
  pl_ini_free(&ini);
  return ok ? TRUE : FALSE;
}
