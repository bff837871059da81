// command_fixture.h: runs one command as the user gives it to zt_main:
// its name and inputs are typed, and clicks come from the platform's
// script, all through the main loop's command queue.  A run returns the
// headers the command created and deleted (from its undo record) and the
// console lines it printed; helpers probe kernel objects through the
// kernel and the in-house library (points, lengths, frames).
//
//   CommandRun r = Run({"Circle", "0,0,0", "5"});
//   ASSERT_EQ(r.created.size(), 1u);
//   EXPECT_NEAR(CurveLength(r.Object(0)), 10 * M_PI, 1e-9);
//
// Each input is a typed word followed by Enter, unless it is a script line
// of its own: "enter", "key Escape", "click Top 200 150", "move Top 10 10",
// "drag ...", "press Top 5 5", "release Top 9 9", "keydown Ctrl", "keyup
// Ctrl", "wait 100", "snap file.png [window]" or "answer yes".
#ifndef TESTS_APP_COMMAND_FIXTURE_H
#define TESTS_APP_COMMAND_FIXTURE_H

#include <math.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ag/ag_mass.h"
#include "display/ag_object.h"
#include "display/view.h"
#include "document/undo.h"
#include "shell/command.h"
#include "shell/prompt.h"
#include "viewport_fixture.h"

namespace command_fixture {

// What one command did.
struct CommandRun {
  std::vector<ObjectHeader *> created;
  std::vector<ObjectHeader *> deleted;
  // The console lines the run added (its prompts with the answers typed,
  // and its messages).
  std::vector<std::string> console;
  AG_OB *Object(size_t i) const { return i < created.size() ? GetHeaderAgObject(created[i]) : nullptr; }
  bool Printed(const std::string &text) const {
    for (const std::string &l : console)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // The console lines joined with line feeds.
  std::string Text() const {
    std::string s;
    for (const std::string &l : console) s += l + "\n";
    return s;
  }
};

// A command's time limit: a run that waits longer for input than this has
// lost its script, and the test process ends rather than hangs.
constexpr unsigned kCommandRunSeconds = 60;

// The end of a run that lost its script: the process stops with a message
// instead of waiting for input that never comes.
inline void CommandRunTimedOut(int) {
  static const char kMessage[] = "\ncommand run waited for input past the end of its script\n";
  if (write(2, kMessage, sizeof kMessage - 1) < 0) _exit(2);
  _exit(1);
}

inline bool IsScriptLine(const std::string &s) {
  static const char *const kVerbs[] = {"enter",  "key ",     "click ",  "move ",   "drag ",   "press ",
                                       "release ", "keydown ", "keyup ", "wait ",  "snap ", "answer "};
  for (const char *v : kVerbs)
    if (s.compare(0, strlen(v), v) == 0) return true;
  return false;
}

// The script of the inputs: a typed word and Enter each, or the line itself.
inline std::string ScriptOf(const std::vector<std::string> &inputs) {
  std::string script;
  for (const std::string &in : inputs) {
    if (IsScriptLine(in)) script += in + "\n";
    else script += "type " + in + "\nenter\n";
  }
  return script;
}

// The model's headers in list order.
inline std::vector<ObjectHeader *> ModelHeaders() {
  std::vector<ObjectHeader *> v;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) v.push_back(h);
  return v;
}

// ---- Probes of kernel objects ----

// The object's curve as an in-house record (caller frees with
// FreeNurbsCurve); false when it is no curve.
inline bool CurveNurbs(AG_OB *ob, AF_NURB *c) {
  memset(c, 0, sizeof *c);
  return ob && AgCurveToNurbs(c, ob) == 1;
}

// The curve's control points (divided by their weights); none when it is
// no curve.
inline std::vector<std::vector<double>> CurveControlPoints(AG_OB *ob) {
  std::vector<std::vector<double>> v;
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return v;
  const int stride = c.dim + (c.is_rat ? 1 : 0);
  for (int i = 0; i < c.cv_count; i++) {
    const double *p = c.cv + (size_t)i * stride;
    const double w = c.is_rat ? p[c.dim] : 1.0;
    v.push_back({p[0] / w, p[1] / w, c.dim > 2 ? p[2] / w : 0.0});
  }
  FreeNurbsCurve(&c);
  return v;
}

// Arc length of the whole curve through AF_LengthNurb; -1 when it fails.
inline double CurveLength(AG_OB *ob) {
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return -1.0;
  double len = -1.0;
  const int rc = AF_LengthNurb(&c, NurbsDomainStart(&c), NurbsDomainEnd(&c), 1e-12, nullptr, nullptr,
                               nullptr, &len);
  FreeNurbsCurve(&c);
  return rc == 0 ? len : -1.0;
}

// Points of the curve at n + 1 evenly spaced parameters over its domain.
inline std::vector<std::vector<double>> CurveSamples(AG_OB *ob, int n) {
  std::vector<std::vector<double>> pts;
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return pts;
  const double t0 = NurbsDomainStart(&c), t1 = NurbsDomainEnd(&c);
  for (int i = 0; i <= n; i++) {
    double p[3];
    if (EvaluateNurbsPoint(&c, t0 + (t1 - t0) * i / n, p)) pts.push_back({p[0], p[1], p[2]});
  }
  FreeNurbsCurve(&c);
  return pts;
}

// Points of every surface of a surface, face or shell on an n + 1 by n + 1
// grid over each surface's whole domain (trims are not applied).
inline std::vector<std::vector<double>> SurfaceSamples(AG_OB *ob, int n) {
  std::vector<AG_SURFACE *> srfs;
  const int type = ag_type(ob);
  if (type == AG_ID_SURFACE) srfs.push_back((AG_SURFACE *)ob);
  if (type == AG_ID_FACE) srfs.push_back(((AG_FACE *)ob)->srf);
  if (type == AG_ID_SHELL) {
    AG_FACE *f0 = ((AG_SHELL *)ob)->f;
    for (AG_FACE *f = f0; f; f = f->next == f0 ? nullptr : f->next) srfs.push_back(f->srf);
  }
  std::vector<std::vector<double>> pts;
  for (AG_SURFACE *srf : srfs) {
    double d[4];
    if (ag_domain(srf, d) < 0) continue;
    for (int i = 0; i <= n; i++)
      for (int j = 0; j <= n; j++) {
        double p[3];
        if (ag_eval_srf_pt(d[0] + (d[2] - d[0]) * i / n, d[1] + (d[3] - d[1]) * j / n, srf, p) >= 0)
          pts.push_back({p[0], p[1], p[2]});
      }
  }
  return pts;
}

// The closed shell's volume through a part made of a copy of it; -1 when
// it cannot be measured.
inline double ShellVolume(AG_OB *sh) {
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return -1;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = -1, ce, ve;
  if (ag_volume_centroid(part, 1e-9, c, &v, &ce, &ve) > 1) v = -1;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return v;
}

// The area of a face or shell; -1 for other objects.
inline double ObjectArea(AG_OB *ob) {
  double a = -1, e;
  if (ag_type(ob) == AG_ID_FACE) ag_face_area((AG_FACE *)ob, 1e-10, 1e-12, &a, &e);
  if (ag_type(ob) == AG_ID_SHELL) ag_sh_area((AG_SHELL *)ob, 1e-10, 1e-12, &a, &e);
  return a;
}

inline double Distance(const std::vector<double> &a, const double b[3]) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
              (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace command_fixture

// The application as zt_main starts it, with a command runner.
class CommandTest : public ViewportTest {
 protected:
  void TearDown() override {
    PlatformSetScript("");
    ViewportTest::TearDown();
  }

  // Runs the inputs (the command name first) through the main loop's
  // queue until the command returns; what is left of the script is dropped.
  command_fixture::CommandRun Run(const std::vector<std::string> &inputs) {
    return RunScriptedCommand(command_fixture::ScriptOf(inputs));
  }

  // The same with a script of the platform's lines.
  command_fixture::CommandRun RunScriptedCommand(const std::string &script) {
    command_fixture::CommandRun run;
    const size_t linesBefore = Lines().size();
    const UndoRecord before = TopUndo();
    EXPECT_EQ(PlatformSetScript(script.c_str()), 0) << script;
    signal(SIGALRM, command_fixture::CommandRunTimedOut);
    alarm(command_fixture::kCommandRunSeconds);
    bool ran = false;
    for (;;) {
      Pump();
      if (g_CommandQueue && g_CommandQueue[0]) {
        ExecutePendingCommand();
        PrintCommandPrompt();
        ran = true;
        if (!(g_CommandQueue && g_CommandQueue[0])) break;
        continue;
      }
      if (!PlatformScriptPending()) break;
      WaitUnlessPending(1);
    }
    alarm(0);
    PlatformSetScript("");
    EXPECT_TRUE(ran) << "no command was typed";
    const UndoRecord after = TopUndo();
    if (after.created.data != before.created.data || after.deleted.data != before.deleted.data) {
      for (int32_t i = 0; i < after.created.count; i++)
        if (ObjectHeader *h = *(ObjectHeader **)ListItem(&after.created, i)) run.created.push_back(h);
      for (int32_t i = 0; i < after.deleted.count; i++)
        if (ObjectHeader *h = *(ObjectHeader **)ListItem(&after.deleted, i)) run.deleted.push_back(h);
    }
    const std::vector<std::string> lines = Lines();
    for (size_t i = linesBefore ? linesBefore - 1 : 0; i < lines.size(); i++) run.console.push_back(lines[i]);
    return run;
  }

  // A kernel object added to the model in a command of its own.
  ObjectHeader *AddKernelObject(AG_OB *ob) {
    ObjectHeader *h = nullptr;
    InCommand([&] {
      h = NewAgObject(ob);
      if (h) AddObjectToDocument(h);
    });
    return h;
  }

  // The window position (integer pixels) of a world point in a viewport.
  static std::string ClickAt(const char *viewport, const double p[3], const char *verb = "click") {
    Viewport *vp = Named(viewport);
    double w[2] = {0, 0};
    if (vp) WorldToWindowPoint(p, w, vp);
    return std::string(verb) + " " + viewport + " " + std::to_string((int)lround(w[0])) + " " +
           std::to_string((int)lround(w[1]));
  }

 private:
  static UndoRecord TopUndo() {
    UndoRecord r;
    memset(&r, 0, sizeof r);
    if (g_UndoStack.count > 0) r = *(UndoRecord *)ListItem(&g_UndoStack, 0);
    return r;
  }
};

#endif
