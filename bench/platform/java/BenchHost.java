// The host activity of the bridge benchmark: answers at once, so the bridge's own cost shows.
public class BenchHost {
  public String GetServerIPAndPort(String host, int port) {
    return host;
  }
}
