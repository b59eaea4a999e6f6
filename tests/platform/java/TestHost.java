import java.util.ArrayList;
import java.util.List;

// A well-behaved host activity for the shell's tests and the desktop demo. It journals every
// call with the Java types it arrived as, answers like a phone would, and sends its later
// answers (the WeChat login, the install information) from a thread of its own.
public class TestHost {
  private static final List<String> journal = new ArrayList<>();

  static native void SendShellMessage(String objectName, String methodName, String text);

  // Each host starts a journal of its own: the machine, and this class, outlive it.
  public TestHost() {
    synchronized (TestHost.class) {
      journal.clear();
    }
  }

  public static synchronized String received() {
    return String.join("\n", journal);
  }

  static synchronized void record(String call) {
    journal.add(call);
  }

  // Sends a message from a new Java thread and waits until it is handed over.
  public static void sendFromThread(String objectName, String methodName, String text)
      throws InterruptedException {
    Thread sender = new Thread(() -> SendShellMessage(objectName, methodName, text));
    sender.start();
    sender.join();
  }

  // Sends a text ending in half a surrogate pair, which is no valid UTF-16.
  public static void sendHalfPair(String methodName) throws InterruptedException {
    sendFromThread("GameManager", methodName, "half a pair: \uD800");
  }

  public void authorizeToWx() throws InterruptedException {
    record("authorizeToWx()");
    sendFromThread("GameManager", "SuccessToWx", "{\"code\":\"desktop-test-host\"}");
  }

  public boolean registerToWx() {
    record("registerToWx()");
    return true;
  }

  public void shareWXImage(String path, boolean isTimeLine) {
    record("shareWXImage(String " + path + ", boolean " + isTimeLine + ")");
  }

  public void shareWXWeb(
      String url, String title, String description, String imagePath, boolean isTimeLine) {
    record("shareWXWeb(String " + url + ", String " + title + ", String " + description
        + ", String " + imagePath + ", boolean " + isTimeLine + ")");
  }

  public String RecordSavePath() {
    record("RecordSavePath()");
    return "/sdcard/录音/\uD83C\uDFB5";
  }

  public void StartRecord(String fileName) {
    record("StartRecord(String " + fileName + ")");
  }

  public void StopRecord() {
    record("StopRecord()");
  }

  public void CancelRecord() {
    record("CancelRecord()");
  }

  public void PlayAudio(String path) {
    record("PlayAudio(String " + path + ")");
  }

  // Apps whose bundle starts with "installed." are installed here.
  public boolean OpenPackage(String bundle) {
    record("OpenPackage(String " + bundle + ")");
    return bundle.startsWith("installed.");
  }

  public void Vibration(int ms) {
    record("Vibration(int " + ms + ")");
  }

  public void Vibration(long ms) {
    record("Vibration(long " + ms + ")");
  }

  public void ShareInstallAPPInfo() throws InterruptedException {
    record("ShareInstallAPPInfo()");
    sendFromThread("GameManager", "ShareinstallInfo", "{\"channel\":\"desktop\"}");
  }

  public int AppVestInit() {
    record("AppVestInit()");
    return 42;
  }

  public String GetServerIPAndPort(String host, int port) {
    record("GetServerIPAndPort(String " + host + ", int " + port + ")");
    return "127.0.0.1:" + port;
  }

  public String GetClientIP() {
    record("GetClientIP()");
    return "127.0.0.1";
  }

  public void GetWeChatAPPID(String id) {
    record("GetWeChatAPPID(String " + id + ")");
  }
}
