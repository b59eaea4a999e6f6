// A host class that declares no native message method.
public class NoMessages {
  public boolean registerToWx() {
    return false;
  }
}
