// mscribe.cpp: the digitizer arm: loading and starting its library, the
// update messages it sends, the arm point mapped into the model through
// the calibrated frames, the pedal waits, the sketch and the arm commands.
// Point picks read the arm through MscribeHasPoint and the wake-up message.
#include <stdio.h>
#include <string.h>

#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/mscribe.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"

PlaneFrame g_MscribeArmFrame;
PlaneFrame g_MscribeModelFrame;

namespace {
struct MscribeState {
  int32_t active;
  HMODULE module;
  MscribeArmFunctions arm;
  UINT updateMessage, wakeMessage;
  double point[3];  // the last raw arm point
  int32_t button;
  int32_t armed, clicked;
  double sample[3];  // the last sketch sample
  int32_t samplePedal;
  int32_t paused;
  int32_t calibrating;
  int32_t sampling;
};
MscribeState s_Arm;
}  // namespace

static void WorldFrame(PlaneFrame *f) {
  memset(f, 0, sizeof *f);
  f->xaxis[0] = f->yaxis[1] = 1.0;
}

int32_t MscribeActive(void) { return s_Arm.active; }
int32_t MscribeHasPoint(void) { return s_Arm.active && !s_Arm.paused && !s_Arm.calibrating; }
void ResetMscribeClick(void) { s_Arm.armed = s_Arm.clicked = 0; }
int32_t MscribeClicked(void) { return s_Arm.clicked; }
UINT MscribeUpdateMessageId(void) { return s_Arm.updateMessage; }
UINT MscribeWakeMessageId(void) { return s_Arm.wakeMessage; }

static void MapArmPoint(const double raw[3], double out[3]) {
  MapPointFrameToFrame(&g_MscribeArmFrame, raw, &g_MscribeModelFrame, out);
}

void MscribeToModelPoint(double out[3]) { MapArmPoint(s_Arm.point, out); }

int32_t ConnectMicroScribe(HMODULE module, const MscribeArmFunctions *f) {
  WorldFrame(&g_MscribeArmFrame);
  WorldFrame(&g_MscribeModelFrame);
  s_Arm.updateMessage = RegisterWindowMessageA(MSCRIBE_UPDATE_MESSAGE);
  s_Arm.wakeMessage = RegisterWindowMessageA(MSCRIBE_WAKE_MESSAGE);
  if (f && f->ArmStart && f->ArmConnect && f->ArmSetUpdate && f->ArmStart(g_MainWindow) == 0 &&
      f->ArmConnect(0, 0) == 0 && f->ArmSetUpdate(2) == 0) {
    s_Arm.module = module;
    s_Arm.arm = *f;
    s_Arm.active = 1;
    ConsolePrint("MicroScribe Activated.\n");
    return 1;
  }
  if (module) FreeLibrary(module);
  s_Arm.module = NULL;
  ConsolePrint("Unable to use armdll32.dll - MicroScribe not activated.\n");
  return 0;
}

// Binds one entry point by name into a function pointer of its own type.
template <typename F>
static void BindArmFunction(HMODULE m, const char *name, F *out) {
  const FARPROC p = GetProcAddress(m, name);
  *out = p ? reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(p)) : NULL;
}

int32_t ActivateMicroScribe(void) {
  if (s_Arm.active) return 0;
  WorldFrame(&g_MscribeArmFrame);
  WorldFrame(&g_MscribeModelFrame);
  // Only the program's own folder: a library found through a search path
  // could be anyone's.
  char path[MODULE_FILE_NAME_SIZE + sizeof MSCRIBE_LIBRARY_NAME];
  snprintf(path, sizeof path, "%s%s", g_ProgramDirectory, MSCRIBE_LIBRARY_NAME);
  const UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE m = LoadLibraryA(path);
  SetErrorMode(mode);
  if (!m) {
    ConsolePrint("Unable to locate armdll32.dll - MicroScribe not activated.\n");
    return 0;
  }
  MscribeArmFunctions f;
  BindArmFunction(m, "ArmStart", &f.ArmStart);
  BindArmFunction(m, "ArmConnect", &f.ArmConnect);
  BindArmFunction(m, "ArmSetUpdate", &f.ArmSetUpdate);
  BindArmFunction(m, "ArmEnd", &f.ArmEnd);
  return ConnectMicroScribe(m, &f);
}

int32_t ReleaseMicroScribe(void) {
  if (!s_Arm.active) return 1;
  if (s_Arm.arm.ArmEnd) s_Arm.arm.ArmEnd();
  if (s_Arm.module) FreeLibrary(s_Arm.module);
  const UINT update = s_Arm.updateMessage, wake = s_Arm.wakeMessage;
  memset(&s_Arm, 0, sizeof s_Arm);
  // The registered ids stay what the system gave.
  s_Arm.updateMessage = update;
  s_Arm.wakeMessage = wake;
  return 1;
}

// The record's tip and pedal; the pedal word sits unaligned.
static void ReadArmRecord(const void *record, double p[3], int32_t *button) {
  const unsigned char *b = (const unsigned char *)record;
  float v[3];
  memcpy(&v[0], b + MSCRIBE_RECORD_X, sizeof v[0]);
  memcpy(&v[1], b + MSCRIBE_RECORD_Y, sizeof v[1]);
  memcpy(&v[2], b + MSCRIBE_RECORD_Z, sizeof v[2]);
  int32_t pedal;
  memcpy(&pedal, b + MSCRIBE_RECORD_BUTTON, sizeof pedal);
  for (int k = 0; k < 3; k++) p[k] = (double)v[k];
  *button = pedal;
}

void StoreMscribeSketchSample(const void *record) {
  if (!record) return;
  ReadArmRecord(record, s_Arm.sample, &s_Arm.samplePedal);
}

void StoreMscribePoint(WPARAM, const void *record) {
  if (!record) return;
  double p[3];
  int32_t button;
  ReadArmRecord(record, p, &button);
  // A pedal change without movement shows with the next movement.
  if (PointsEqualLoose(p, s_Arm.point)) return;
  memcpy(s_Arm.point, p, sizeof p);
  s_Arm.button = button;
  if (!button) s_Arm.armed = 1;
  else if (s_Arm.armed) s_Arm.clicked = 1;
  if (g_MainWindow) PostMessageA(g_MainWindow, s_Arm.wakeMessage, 0, 0);
}

void OnMscribeMessage(WPARAM wp, const void *record) {
  if (!record) return;
  if (s_Arm.sampling) StoreMscribeSketchSample(record);
  else StoreMscribePoint(wp, record);
}

int32_t MscribeMainMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (!s_Arm.active || !s_Arm.updateMessage || msg != s_Arm.updateMessage) return 0;
  if (g_PointPickDepth > 0 && MscribeHasPoint() && lp) OnMscribeMessage(wp, (const void *)lp);
  return 1;
}

// One message of a sampling loop: 1 to go on, 0 when a key other than
// Escape ends it, -1 on Escape or when the program is closing.
static int32_t PumpOneSamplingMessage(void) {
  MSG m;
  if (!GetMessageA(&m, NULL, 0, 0)) {
    PostQuitMessage((int)m.wParam);
    return -1;
  }
  if (m.message == WM_KEYDOWN) return m.wParam == VK_ESCAPE ? -1 : 0;
  if (m.message == WM_CLOSE && m.hwnd == g_MainWindow) {
    PostMessageA(g_MainWindow, WM_CLOSE, m.wParam, m.lParam);
    return -1;
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return 1;
}

int32_t WaitForMscribePedal(double out[3]) {
  s_Arm.sampling++;
  g_PointPickDepth++;
  int32_t r = 1;
  while (r == 1 && s_Arm.samplePedal) r = PumpOneSamplingMessage();
  while (r == 1 && !s_Arm.samplePedal) r = PumpOneSamplingMessage();
  g_PointPickDepth--;
  s_Arm.sampling--;
  if (r == -1) return -1;
  memcpy(out, s_Arm.sample, sizeof s_Arm.sample);
  return 0;
}

// The frame through o with x towards a and y towards b: 0 when the three
// points make none.
static int32_t FrameOfThree(const double o[3], const double a[3], const double b[3], PlaneFrame *f) {
  double x[3], y[3], n[3], yy[3];
  VecFromTo(o, a, x);
  VecFromTo(o, b, y);
  if (!VecUnitizeOrZero(x) || !VecUnitizeOrZero(y)) return 0;
  VecCross(x, y, n);
  if (!VecUnitizeOrZero(n)) return 0;
  VecCross(n, x, yy);
  if (!VecUnitizeOrZero(yy)) return 0;
  memcpy(f->origin, o, sizeof f->origin);
  memcpy(f->xaxis, x, sizeof f->xaxis);
  memcpy(f->yaxis, yy, sizeof f->yaxis);
  return 1;
}

int32_t CalibrateMicroScribe(void) {
  if (!s_Arm.active) {
    ConsolePrint("Couldn't find the MicroScribe.\n");
    return 0;
  }
  static const char *const prompts[3] = {"Choose an origin with the MicroScribe.\n",
                                         "Choose an x axis point with the MicroScribe.\n",
                                         "Choose a y axis point with the MicroScribe.\n"};
  double arm[3][3];
  for (int i = 0; i < 3; i++) {
    ConsolePrint("%s", prompts[i]);
    if (WaitForMscribePedal(arm[i]) != 0) return 0;
  }
  PlaneFrame f;
  if (!FrameOfThree(arm[0], arm[1], arm[2], &f)) return 0;
  g_MscribeArmFrame = f;
  s_Arm.calibrating++;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.flags = GP_ENTER;
  gp.prompt = "Choose a point in Zento to map origin to (enter for world origin)";
  const int32_t r = GetPoint(&gp);
  if (r == PICK_POINT) {
    // The model-side axes come from two more picks along lines from the
    // point; until that pick exists the axes stay as they are.
    memcpy(g_MscribeModelFrame.origin, gp.point, sizeof gp.point);
  } else if (r == PICK_ENTER) {
    WorldFrame(&g_MscribeModelFrame);
  }
  s_Arm.calibrating--;
  return 1;
}

void ConstrainDigitizerPoint(GETPOINT *gp) {
  Viewport *vp = gp->viewport;
  switch (gp->mode) {
    case GP_MODE_ON_CPLANE:
      if (!vp) break;
      ProjectPointToFramePlane(gp->point, &vp->cplane);
      gp->plane = vp->cplane;
      break;
    case GP_MODE_PARALLEL:
      if (!vp) break;
      gp->plane = vp->cplane;
      MoveFramePlaneThroughPoint(&gp->plane, gp->plane_point);
      ProjectPointToFramePlane(gp->point, &gp->plane);
      break;
    case GP_MODE_LINE:
    case GP_MODE_ELEVATOR: {
      const double t = PointNormalPlaneDistance(gp->point, gp->line_origin, gp->line_dir);
      PointAddScaled(gp->line_origin, gp->line_dir, t, gp->point);
      if (vp) gp->plane = vp->cplane;
      break;
    }
    case GP_MODE_PLANE: ProjectPointToFramePlane(gp->point, &gp->plane); break;
  }
}

int32_t SketchFromMscribe(List *points) {
  ListFree(points);
  InitList(points, (int32_t)(3 * sizeof(double)), MSCRIBE_SKETCH_GROWTH);
  s_Arm.sampling++;
  g_PointPickDepth++;
  ConsolePrint("Push and hold the pedal to sketch a curve.\n");
  int32_t r = 1;
  double p[3];
  while (r == 1 && !s_Arm.samplePedal) {
    r = PumpOneSamplingMessage();
    EraseDynamicDraw();
    MapArmPoint(s_Arm.sample, p);
    DrawPointMarkerAllViewports(p);
  }
  if (r == 1) {
    MapArmPoint(s_Arm.sample, p);
    if (!ListAppend(points, p)) r = -1;
  }
  while (r == 1 && s_Arm.samplePedal) {
    r = PumpOneSamplingMessage();
    MapArmPoint(s_Arm.sample, p);
    const double *last = (const double *)ListItem(points, points->count - 1);
    if (PointDistance(p, last) >= MSCRIBE_SKETCH_STEP) {
      if (!ListAppend(points, p)) r = -1;
      else DrawPointMarkerAllViewports(p);
    }
  }
  g_PointPickDepth--;
  s_Arm.sampling--;
  return r == 1;
}

int32_t MscribeCommand(void) {
  if (!s_Arm.active) ActivateMicroScribe();
  CalibrateMicroScribe();
  return 1;
}

int32_t MscribeOffCommand(void) {
  if (!s_Arm.active) {
    ConsolePrint("MicroScribe wasn't activated.\n");
    return 1;
  }
  ReleaseMicroScribe();
  ConsolePrint("MicroScribe Deactivated.\n");
  return 1;
}

int32_t PauseMscribeCommand(void) {
  s_Arm.paused = !s_Arm.paused;
  ConsolePrint(s_Arm.paused ? "MicroScribe Paused.\n" : "MicroScribe Resumed.\n");
  return 1;
}

int32_t MscribeClickCommand(void) {
  s_Arm.clicked = 1;
  if (g_MainWindow) PostMessageA(g_MainWindow, s_Arm.wakeMessage, 0, 0);
  return 1;
}

int32_t MscribeSketchCommand(void) {
  if (!s_Arm.active) {
    ConsolePrint("Mscribe isn't activated yet.\n");
    return 0;
  }
  List points;
  InitList(&points, (int32_t)(3 * sizeof(double)), MSCRIBE_SKETCH_GROWTH);
  SketchFromMscribe(&points);
  // A curve through three or more points joins the model once kernel
  // curves can be added to it.
  ListFree(&points);
  FlushAllViewports();
  return 1;
}
