// The tutorial: four lessons on the first four levels, the dark overlay with its pulsing finger, the
// tap gate while a lesson runs, and the guide's progress value that unlocks the props.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/scene_singleton.h"

namespace tw {

class ChessItem;
class Sequence;

// The pulse of a pointing finger: press (scale 0.7, pressing picture), release, again while shown.
class FingerPulse {
 public:
  static constexpr float kPressScale = 0.7f;
  static constexpr float kHalf = 0.6f;       // seconds down, then up
  static constexpr float kPressAt = 0.2f;    // the pressing picture from here
  static constexpr float kReleaseAt = 1.0f;  // the up picture again

  // A running pulse is completed and stopped first.
  void Start(Node* finger, const std::string& upSprite, const std::string& downSprite);
  void Stop();
  bool running() const;

 private:
  void Run(const NodeRef& finger, const std::string& upSprite, const std::string& downSprite);
  std::weak_ptr<Sequence> s_;
  std::shared_ptr<bool> stopped_;  // the running loop's own flag: a stop ends only that loop
};

// The lesson overlay. Nothing of its own takes taps: they reach what lies beneath, and so do taps on
// the copies inside it, which sit exactly over their originals.
class GuideShadow : public Behaviour {
 public:
  NodeRef guideText;
  NodeRef bubble;
  NodeRef fingerImage;
  std::string fingerSprite1 = "emoji/1F446";  // finger up
  std::string fingerSprite2 = "emoji/261D";   // finger pressing
  FingerPulse s;

  void Bind(Binder& b) override;
  void OnDisable() override { s.Stop(); }
  void OnDestroy() override { s.Stop(); }

  // Points the finger at a world position and starts its pulse; the text bubble moves out of the way.
  void HelpTarget(Vec2 worldPos);
  void FingerAnima();
  void SetText(const std::string& text);
};

class GuideManager : public SceneSingleton<GuideManager> {
 public:
  static constexpr const char* kTypeName = "GuideManager";
  static constexpr int kLessonLevels = 4;
  static constexpr int kProgressLevels = 5;  // levels that move the progress value

  NodeRef resetBtnT;  // the recall button
  NodeRef tipBtnT;
  NodeRef exchangeBtnT;
  std::string guideShadow = "GuideShadow";
  std::string key = "Help-";
  static constexpr const char* maxKey = "Help-";
  std::vector<NodeRef> tempChess;   // level 1: copies of the lesson tiles still to be tapped
  std::vector<NodeRef> tempCanTap;  // level 1: the real lesson tiles, the only ones that may move
  NodeRef bufferT;                  // level 1: the slot row inside the copied tray
  NodeRef shadow;                   // the overlay on screen (a GuideShadow)

  // The level screen's guide: the one it carries, else a new one added to it.
  static GuideManager* OnScreen(Node* levelScreen);
  // The guide of the open level screen, or nullptr.
  static GuideManager* Current();

  void Awake() override;
  void Update(float dt) override;
  void OnDestroy() override;

  bool isHelping() const { return isHelping_; }
  // Keeps the board's cover skip in step with the lesson.
  void SetHelping(bool helping);

  bool CheckWithStart();
  bool CheckWithPush();
  bool ChessCanTap(ChessItem* item) const;

  static int MaxHelpFinishIndex();
  // Only the first five levels move the progress value (also down, when an early level is replayed).
  static void SetMaxHelpFinish(int max);
  // Whether the lesson of `level` is stored as done.
  static bool LessonDone(int level);

  void FinishHelp();
  void FinishHelp1();
  void FinishHelp2() { FinishRunningLesson(); }
  void FinishHelp3() { FinishRunningLesson(); }
  void FinishHelp4() { FinishRunningLesson(); }

  void HelpTarget(Node* targetT);
  void Help1();
  void Help2() { HelpTarget(resetBtnT.get()); }
  void Help3() { HelpTarget(tipBtnT.get()); }
  void Help4() { HelpTarget(exchangeBtnT.get()); }

  GuideShadow* shadowUI() const;
  // What the running lesson wants tapped: the real tile under the finger, or the real control
  // (taps pass through the copies to it). nullptr when no lesson runs.
  Node* LessonTarget() const;
  // The same for whatever lesson is on screen, the home page's pointer included (the test bot's hook).
  static Node* AnyLessonTarget();

 private:
  bool CheckHelp();
  // Tops the lesson's prop up to one when the player has none.
  void GiveLessonProp(int level);
  int Level() const;
  Node* CreateShadow();
  void DestroyShadow();
  void FindButtons();
  void OnChessClick(const NodeRef& copy);
  void FinishRunningLesson();
  bool isHelping_ = false;
  std::vector<NodeRef> tempReal_;  // the real tile of each copy still in tempChess, same order
  NodeRef target_, targetCopy_;    // a lesson's control and its copy in the overlay
};

}  // namespace tw
