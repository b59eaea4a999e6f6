// A host activity with the faults shells meet in the field: a missing method, a method of
// another signature, methods that throw, and a null where a string is expected.
public class FaultyHost {
  static native void SendShellMessage(String objectName, String methodName, String text);

  // authorizeToWx is missing.

  public void Vibration(int ms) {}  // a long is expected

  public boolean registerToWx() {
    return true;
  }

  public void PlayAudio(String path) {
    throw new IllegalStateException("no audio device for " + path);
  }

  public int AppVestInit() {
    throw new UnsupportedOperationException();
  }

  public String RecordSavePath() {
    return null;
  }

  public String GetClientIP() {
    return null;
  }
}
