// Profile strings over INI files with Windows semantics: case-blind
// sections and keys, trimmed and unquoted values, section and key lists,
// deletion, and every change written through a temporary file and a rename.
#include "pl_internal.h"

#include <ctype.h>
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

static int add_line(PlIni *ini, const char *s, size_t n) {
  if (ini->nlines == ini->caplines) {
    int nc = ini->caplines ? ini->caplines * 2 : 32;
    char **l = (char **)realloc(ini->lines, sizeof(char *) * (size_t)nc);
    if (!l) return 0;
    ini->lines = l;
    ini->caplines = nc;
  }
  char *p = dup_range(s, n);
  if (!p) return 0;
  ini->lines[ini->nlines++] = p;
  return 1;
}

static PlIniSection *add_section(PlIni *ini, const char *name, size_t n, int line) {
  if (ini->nsecs == ini->capsecs) {
    int nc = ini->capsecs ? ini->capsecs * 2 : 8;
    PlIniSection *s = (PlIniSection *)realloc(ini->secs, sizeof(PlIniSection) * (size_t)nc);
    if (!s) return NULL;
    ini->secs = s;
    ini->capsecs = nc;
  }
  PlIniSection *s = &ini->secs[ini->nsecs];
  memset(s, 0, sizeof *s);
  s->name = dup_range(name, n);
  if (!s->name) return NULL;
  s->line = line;
  ini->nsecs++;
  return s;
}

static int add_key(PlIniSection *s, const char *k, size_t kn, const char *v, size_t vn, int line) {
  if (s->nkeys == s->capkeys) {
    int nc = s->capkeys ? s->capkeys * 2 : 8;
    PlIniKey *kk = (PlIniKey *)realloc(s->keys, sizeof(PlIniKey) * (size_t)nc);
    if (!kk) return 0;
    s->keys = kk;
    s->capkeys = nc;
  }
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
  return 1;
}

PlIniSection *pl_ini_find_section(PlIni *ini, const char *name) {
  for (int i = 0; i < ini->nsecs; ++i)
    if (strcasecmp(ini->secs[i].name, name) == 0) return &ini->secs[i];
  return NULL;
}

PlIniKey *pl_ini_find_key(PlIniSection *s, const char *name) {
  // The first of two equal keys wins.
  for (int i = 0; i < s->nkeys; ++i)
    if (strcasecmp(s->keys[i].name, name) == 0) return &s->keys[i];
  return NULL;
}

void pl_ini_free(PlIni *ini) {
  for (int i = 0; i < ini->nlines; ++i) free(ini->lines[i]);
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
  memset(ini, 0, sizeof *ini);
}

static int find_key_n(PlIniSection *s, const char *k, size_t n) {
  for (int i = 0; i < s->nkeys; ++i)
    if (strlen(s->keys[i].name) == n && strncasecmp(s->keys[i].name, k, n) == 0) return 1;
  return 0;
}

// Lines of any length are kept for rewriting, but only lines up to
// PL_INI_MAX_LINE take part as sections or keys; text before the first
// section and lines that are neither are junk.
int pl_ini_parse(const char *data, size_t n, PlIni *ini) {
  memset(ini, 0, sizeof *ini);
  PlIniSection *cur = NULL;
  size_t i = 0;
  while (i < n) {
    size_t e = i;
    while (e < n && data[e] != '\n') ++e;
    size_t le = e;
    if (le > i && data[le - 1] == '\r') {
      --le;
      if (ini->nlines == 0) ini->crlf = 1;
    }
    int line = ini->nlines;
    if (!add_line(ini, data + i, le - i)) { pl_ini_free(ini); return 0; }
    if (le - i <= PL_INI_MAX_LINE) {
      const char *b = data + i, *en = data + le;
      trim(&b, &en);
      if (b < en && *b == '[') {
        const char *close = (const char *)memchr(b, ']', (size_t)(en - b));
        if (close) {
          const char *nb = b + 1, *ne = close;
          trim(&nb, &ne);
          PlIniSection *found = NULL;
          for (int k = 0; k < ini->nsecs; ++k)
            if ((size_t)(ne - nb) == strlen(ini->secs[k].name) && strncasecmp(ini->secs[k].name, nb, (size_t)(ne - nb)) == 0)
              found = &ini->secs[k];
          // A repeated section continues the first one.
          cur = found ? found : add_section(ini, nb, (size_t)(ne - nb), line);
          if (!cur) { pl_ini_free(ini); return 0; }
        }
      } else if (cur && b < en && *b != ';') {
        const char *eq = (const char *)memchr(b, '=', (size_t)(en - b));
        if (eq) {
          const char *kb = b, *ke = eq, *vb = eq + 1, *ve = en;
          trim(&kb, &ke);
          trim(&vb, &ve);
          if (ve - vb >= 2 && (*vb == '"' || *vb == '\'') && ve[-1] == *vb) { ++vb; --ve; }
          if (ke > kb && !find_key_n(cur, kb, (size_t)(ke - kb))) {
            if (!add_key(cur, kb, (size_t)(ke - kb), vb, (size_t)(ve - vb), line)) { pl_ini_free(ini); return 0; }
          }
        }
      }
    }
    i = e + 1;
  }
  return 1;
}

static int read_file(const char *path, PlIni *ini) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    memset(ini, 0, sizeof *ini);
    ini->crlf = 1;
    return 1;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size < 0 || (uint64_t)st.st_size > PL_INI_MAX_FILE) {
    fclose(f);
    memset(ini, 0, sizeof *ini);
    ini->crlf = 1;
    return 1;
  }
  size_t n = (size_t)st.st_size;
  char *buf = (char *)malloc(n + 1);
  if (!buf) { fclose(f); return 0; }
  size_t got = fread(buf, 1, n, f);
  fclose(f);
  int ok = pl_ini_parse(buf, got, ini);
  free(buf);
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
  PlIni ini;
  if (!read_file(file, &ini)) { buf[0] = 0; return 0; }
  DWORD r = 0;
  if (!section) {
    char **names = (char **)malloc(sizeof(char *) * (size_t)(ini.nsecs + 1));
    if (names) {
      for (int i = 0; i < ini.nsecs; ++i) names[i] = ini.secs[i].name;
      r = copy_list(names, ini.nsecs, buf, n);
      free(names);
    } else {
      buf[0] = 0;
    }
  } else {
    PlIniSection *s = pl_ini_find_section(&ini, section);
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
  pl_ini_free(&ini);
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

static int write_file(const char *path, PlIni *ini) {
  size_t plen = strlen(path);
  char *tmp = (char *)malloc(plen + 16);
  if (!tmp) return 0;
  snprintf(tmp, plen + 16, "%s.tmp%d", path, (int)getpid());
  FILE *f = fopen(tmp, "wb");
  if (!f) { free(tmp); return 0; }
  const char *eol = ini->crlf ? "\r\n" : "\n";
  int ok = 1;
  for (int i = 0; i < ini->nlines && ok; ++i) {
    if (!ini->lines[i]) continue;  // deleted
    if (fputs(ini->lines[i], f) < 0 || fputs(eol, f) < 0) ok = 0;
  }
  if (fclose(f) != 0) ok = 0;
  if (ok && rename(tmp, path) != 0) ok = 0;
  if (!ok) unlink(tmp);
  free(tmp);
  return ok;
}

static int insert_line(PlIni *ini, int at, const char *text) {
  if (!add_line(ini, text, strlen(text))) return 0;
  char *l = ini->lines[ini->nlines - 1];
  memmove(&ini->lines[at + 1], &ini->lines[at], sizeof(char *) * (size_t)(ini->nlines - 1 - at));
  ini->lines[at] = l;
  return 1;
}

// Lines of the section, from its header to the line before the next header.
static int section_end(PlIni *ini, const PlIniSection *s) {
  int end = ini->nlines;
  for (int i = 0; i < ini->nsecs; ++i)
    if (ini->secs[i].line > s->line && ini->secs[i].line < end) end = ini->secs[i].line;
  // Keep blank lines before the next section outside this one.
  while (end - 1 > s->line && ini->lines[end - 1] && ini->lines[end - 1][0] == 0) --end;
  return end;
}

static int is_key_line(const char *line, const char *key) {
  const char *b = line, *e = line + strlen(line);
  trim(&b, &e);
  const char *eq = (const char *)memchr(b, '=', (size_t)(e - b));
  if (!eq || *b == ';' || *b == '[') return 0;
  const char *ke = eq;
  trim(&b, &ke);
  return (size_t)(ke - b) == strlen(key) && strncasecmp(b, key, (size_t)(ke - b)) == 0;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!file) return FALSE;
  if (!section) return key == NULL && value == NULL;  // flush: every change is already on disk
  PlIni ini;
  if (!read_file(file, &ini)) return FALSE;
  PlIniSection *s = pl_ini_find_section(&ini, section);
  int ok = 1, changed = 0;
  if (!key) {
    if (s) {
      int end = ini.nlines;
      for (int i = 0; i < ini.nsecs; ++i)
        if (ini.secs[i].line > s->line && ini.secs[i].line < end) end = ini.secs[i].line;
      for (int i = s->line; i < end; ++i) { free(ini.lines[i]); ini.lines[i] = NULL; }
      changed = 1;
    }
  } else if (!value) {
    if (s) {
      int end = section_end(&ini, s);
      for (int i = s->line + 1; i < end; ++i)
        if (ini.lines[i] && strlen(ini.lines[i]) <= PL_INI_MAX_LINE && is_key_line(ini.lines[i], key)) {
          free(ini.lines[i]);
          ini.lines[i] = NULL;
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
        if (ini.lines[i] && strlen(ini.lines[i]) <= PL_INI_MAX_LINE && is_key_line(ini.lines[i], key)) {
          free(ini.lines[i]);
          ini.lines[i] = line;
          line = NULL;
          done = 1;
        }
      if (!done) ok = insert_line(&ini, end, line);
    } else {
      if (ini.nlines > 0 && ini.lines[ini.nlines - 1] && ini.lines[ini.nlines - 1][0]) ok = add_line(&ini, "", 0);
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
