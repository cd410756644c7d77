// Reads a tab-separated glossary with OmegaT's own reader, the one its Glossary pane uses, and
// prints each entry it takes: source TAB target TAB comment. Run by tst_db_glossaries as
// `java -cp /usr/share/omegat/OmegaT.jar ReadGlossary.java FILE`.
import java.io.File;
import org.omegat.gui.glossary.GlossaryEntry;
import org.omegat.gui.glossary.GlossaryReaderTSV;

public class ReadGlossary {
    public static void main(String[] args) throws Exception {
        for (GlossaryEntry e : GlossaryReaderTSV.read(new File(args[0]), false))
            System.out.println(e.getSrcText() + "\t" + e.getLocText() + "\t" + e.getCommentText());
    }
}
